// The handle on a child DTM that the channel's sub-topology calls use.
#include "dtmframework/base/ContainerServices.h"
#include "dtmframework/communication/DTMBaseChannelOwner.h"
#include "dtmframework/communication/tests/ErrorCode.h"
#include "platform/com/ComObject.h"
#include "platform/fdt/DtmInterfaces.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

class ChildDtm : public platform::ComObject<IDtm, IDtmParameter> {
public:
    HRESULT Environment(BSTR, IFdtContainer*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT InitNew(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT Config(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT SetCommunication(IFdtCommunication*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrepareToRelease(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrepareToReleaseCommunication(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT ReleaseCommunication(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrepareToDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT SetLanguage(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetFunctions(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT InvokeFunctionRequest(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrivateDialogEnabled(VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetParameters(BSTR path, BSTR* parameters) override
    {
        m_paths.push_back(platform::ToWString(path));
        *parameters = SysAllocString(L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:DtmDeviceType/></FDT>");
        return S_OK;
    }
    HRESULT SetParameters(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    std::vector<std::wstring> m_paths;

protected:
    void* FindBaseInterface(REFIID iid) override
    {
        return IsEqualIID(iid, IID_IDispatch) ? static_cast<IDtm*>(this) : nullptr;
    }
};

// A DTM that offers IDtm only.
class PlainDtm : public ChildDtm {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IDtmParameter)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return ChildDtm::QueryInterface(iid, object);
    }
};

class Container : public IContainerServices {
public:
    void GetDTMForSystemTag(CComPtr<IDtm>& result, const _bstr_t& systemTag) override
    {
        const auto found = m_dtms.find(systemTag.wstr());
        result = found == m_dtms.end() ? nullptr : found->second;
    }
    bool ReleaseDTMForSystemTag(const _bstr_t& systemTag) override
    {
        m_released.push_back(systemTag.wstr());
        return true;
    }
    LONG ShowUserMessage(const _bstr_t&) override { return 0; }
    std::map<std::wstring, CComPtr<IDtm>> m_dtms;
    std::vector<std::wstring> m_released;
};

TEST(ChannelChildProxy, LoadsTheChildsParametersAndGivesItBackOnce)
{
    Container container;
    CComPtr<ChildDtm> child(new ChildDtm);
    container.m_dtms[L"child"] = child.p;
    container.m_dtms[L"plain"] = new PlainDtm;
    {
        CChannelChildProxy proxy(&container, L"child");
        EXPECT_EQ(proxy.GetSystemTag().wstr(), L"child");
        proxy.LoadDTM();
        CComPtr<IXMLDOMDocument2> document = proxy.GetParameterDocument();
        ASSERT_TRUE(document);
        CComPtr<IXMLDOMNode> type;
        document->selectSingleNode(_bstr_t(L"//fdt:DtmDeviceType").GetBSTR(), &type);
        EXPECT_TRUE(type);
        EXPECT_EQ(child->m_paths, std::vector<std::wstring>{L"FDT"});
        proxy.ReleaseDTM();
    }
    EXPECT_EQ(container.m_released, std::vector<std::wstring>{L"child"});

    CChannelChildProxy unknown(&container, L"nobody");
    EXPECT_EQ(comm_test::ErrorCodeOf([&] { unknown.LoadDTM(); }), 539);
    {
        CChannelChildProxy plain(&container, L"plain");
        std::wstring message;
        EXPECT_EQ(comm_test::ErrorCodeOf([&] { plain.GetParameterDocument(); }, &message), 540);
        EXPECT_EQ(message, L"IDtmParameter");
    }
    EXPECT_EQ(container.m_released, (std::vector<std::wstring>{L"child", L"plain"})) << "the destructor gives it back";
}

} // namespace
