// Doubles for the tests of the frame topology: child DTMs that answer parameter documents as the
// test sets them, container services that hand them out by system tag and count what is given
// back, and the frame's container with or without its topology service.
#pragma once

#include "dtmframework/base/ContainerServices.h"
#include "platform/com/ComObject.h"
#include "platform/fdt/ChannelInterfaces.h"
#include "platform/fdt/DtmInterfaces.h"
#include "platform/fdt/FrameInterfaces.h"
#include "platform/fdt/tests/NotImplementedDtm.h"
#include "platform/win32/Threads.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Topology {

inline const wchar_t* const kHart = L"036D1498-387B-11D4-86E1-00E0987270B9";

// An FDT parameter document as a child DTM answers it: device type name, bus categories (each
// with its communication type, none when empty), device tag and slave address, each left out
// when empty.
struct ChildDocument {
    std::wstring name = L"PELTO";
    std::vector<std::pair<std::wstring, std::wstring>> categories{{kHart, L"required"}};
    std::wstring tag = L"PT-1";
    std::wstring slaveAddress = L"3";
    bool withTag = true;

    std::wstring Xml() const
    {
        std::wstring xml = L"<FDT xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
                           L"<fdt:DtmDeviceType><fdt:VersionInformation name='" +
                           name + L"' vendor='Zelk' version='1.0' date='2024-01-01'/><fdt:BusCategories>";
        for (const auto& [id, type] : categories) {
            xml += L"<fdt:BusCategory busCategory=\"" + id + L"\" busCategoryName='HART'>";
            if (!type.empty())
                xml += L"<fdt:CommunicationTypeEntry communicationType='" + type + L"'/>";
            xml += L"</fdt:BusCategory>";
        }
        xml += L"</fdt:BusCategories></fdt:DtmDeviceType><DtmDevice";
        if (withTag)
            xml += L" fdt:tag='" + tag + L"'";
        xml += L">";
        if (!slaveAddress.empty())
            xml += L"<BusInformation><SlaveAddress slaveAddress='" + slaveAddress + L"'/></BusInformation>";
        xml += L"</DtmDevice></FDT>";
        return xml;
    }
};

// A child DTM with IDtmParameter. SetParameters stores the document unless told otherwise.
class ChildDtm : public NotImplementedDtm<platform::ComObject<IDtm, IDtmParameter>> {
public:
    enum class Accept { Store, Refuse, KeepOld, Fail };

    explicit ChildDtm(std::wstring document = ChildDocument().Xml()) : parameters(std::move(document)) {}

    HRESULT GetParameters(BSTR path, BSTR* answer) override
    {
        paths.push_back(platform::ToWString(path));
        ++gets;
        *answer = answerNothing ? nullptr : SysAllocString(parameters.c_str());
        return getResult;
    }
    HRESULT SetParameters(BSTR path, BSTR document, VARIANT_BOOL* result) override
    {
        paths.push_back(platform::ToWString(path));
        written.push_back(platform::ToWString(document));
        *result = accept == Accept::Refuse ? VARIANT_FALSE : VARIANT_TRUE;
        if (accept == Accept::Store)
            parameters = written.back();
        return accept == Accept::Fail ? E_FAIL : S_OK;
    }

    std::wstring parameters;
    HRESULT getResult = S_OK;
    bool answerNothing = false;
    Accept accept = Accept::Store;
    int gets = 0;
    std::vector<std::wstring> paths;
    std::vector<std::wstring> written;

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

// Container services that hand out the DTMs of their map and count per system tag.
class ChildContainer : public IContainerServices {
public:
    void GetDTMForSystemTag(CComPtr<IDtm>& result, const _bstr_t& systemTag) override
    {
        const auto found = dtms.find(systemTag.wstr());
        result = found == dtms.end() ? nullptr : found->second;
        if (result)
            ++obtained[systemTag.wstr()];
    }
    bool ReleaseDTMForSystemTag(const _bstr_t& systemTag) override
    {
        ++released[systemTag.wstr()];
        return true;
    }
    void GetLinkedDTMs(const _bstr_t& systemTag, const _bstr_t& channelPath, std::vector<_bstr_t>& tags) override
    {
        queries.push_back(systemTag.wstr() + L"|" + channelPath.wstr());
        for (const std::wstring& tag : linked)
            tags.push_back(_bstr_t(tag));
    }
    LONG ShowUserMessage(const _bstr_t&) override { return 0; }

    // DTMs obtained and not given back, over all tags.
    int Outstanding() const
    {
        int count = 0;
        for (const auto& [tag, n] : obtained)
            count += n;
        for (const auto& [tag, n] : released)
            count -= n;
        return count;
    }
    int Obtained(const std::wstring& tag) const
    {
        const auto found = obtained.find(tag);
        return found == obtained.end() ? 0 : found->second;
    }
    int Released(const std::wstring& tag) const
    {
        const auto found = released.find(tag);
        return found == released.end() ? 0 : found->second;
    }

    std::map<std::wstring, CComPtr<IDtm>> dtms;
    std::vector<std::wstring> linked;
    std::vector<std::wstring> queries;
    std::map<std::wstring, int> obtained;
    std::map<std::wstring, int> released;
};

// The frame's container with the further interfaces listed; it grants what is asked.
template <class... Others> class FrameContainer : public platform::ComObject<IFdtContainer, Others...> {
public:
    HRESULT SaveRequest(BSTR, VARIANT_BOOL* accepted) override
    {
        *accepted = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT GetXMLSchemaPath(BSTR, BSTR* path) override
    {
        *path = SysAllocString(L"");
        return S_OK;
    }
    HRESULT LockDataSet(BSTR, VARIANT_BOOL* locked) override
    {
        *locked = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT UnlockDataSet(BSTR, VARIANT_BOOL* unlocked) override
    {
        *unlocked = VARIANT_TRUE;
        return S_OK;
    }

protected:
    void* FindBaseInterface(REFIID iid) override
    {
        return IsEqualIID(iid, IID_IDispatch) ? static_cast<IFdtContainer*>(this) : nullptr;
    }
};

// The frame's container without a topology service.
using PlainFrame = FrameContainer<>;

// The frame's container with its topology: DTMs by system tag, and answers the test sets. Every
// topology call is recorded as "Method(argument,argument)".
class TopologyFrame : public FrameContainer<IFdtTopology> {
public:
    HRESULT GetDtmForSystemTag(BSTR systemTag, IDtm** dtm) override
    {
        const std::wstring tag = platform::ToWString(systemTag);
        Record(L"GetDtmForSystemTag(" + tag + L")");
        *dtm = nullptr;
        const auto found = dtms.find(tag);
        if (found == dtms.end())
            return unknownAnswersNull ? S_OK : E_INVALIDARG;
        *dtm = CComPtr<IDtm>(found->second).Detach();
        return S_OK;
    }
    HRESULT GetChildNodes(BSTR systemTag, BSTR channelPath, BSTR* answer) override
    {
        Record(L"GetChildNodes(" + platform::ToWString(systemTag) + L"," + platform::ToWString(channelPath) + L")");
        *answer = SysAllocString(childNodes.c_str());
        return childNodesResult;
    }
    HRESULT CreateChild(BSTR description, BSTR channelPath, BSTR* answer) override
    {
        Record(L"CreateChild(" + platform::ToWString(description) + L"," + platform::ToWString(channelPath) + L")");
        *answer = SysAllocString(created.c_str());
        return createResult;
    }
    HRESULT DeleteChild(BSTR child, BSTR channelPath, VARIANT_BOOL* result) override
    {
        Record(L"DeleteChild(" + platform::ToWString(child) + L"," + platform::ToWString(channelPath) + L")");
        *result = deleted;
        return deleteResult;
    }
    HRESULT ReleaseDtmForSystemTag(BSTR systemTag, VARIANT_BOOL* result) override
    {
        const std::wstring tag = platform::ToWString(systemTag);
        Record(L"ReleaseDtmForSystemTag(" + tag + L")");
        *result = dtms.count(tag) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    std::size_t Count(const std::wstring& prefix) const
    {
        std::size_t count = 0;
        for (const std::wstring& call : calls)
            count += call.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    std::map<std::wstring, CComPtr<IDtm>> dtms;
    bool unknownAnswersNull = false;
    std::wstring childNodes;
    HRESULT childNodesResult = S_OK;
    std::wstring created;
    HRESULT createResult = S_OK;
    VARIANT_BOOL deleted = VARIANT_TRUE;
    HRESULT deleteResult = S_OK;
    std::vector<std::wstring> calls;
    std::vector<DWORD> threads; // the thread of each call

private:
    void Record(const std::wstring& call)
    {
        calls.push_back(call);
        threads.push_back(GetCurrentThreadId());
    }
};

// One channel of the DTM with its FDT channel path.
class PathChannel : public platform::ComObject<IFdtChannel> {
public:
    explicit PathChannel(std::wstring channelPath) : path(std::move(channelPath)) {}
    HRESULT GetChannelPath(BSTR* channelPath) override
    {
        *channelPath = SysAllocString(path.c_str());
        return S_OK;
    }
    HRESULT GetChannelParameters(BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT SetChannelParameters(BSTR, BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    std::wstring path;
};

// The channel collection, keyed by channel name.
class NamedChannels : public platform::ComObject<IChannelCollection> {
public:
    HRESULT Item(VARIANT key, IFdtChannel** item) override
    {
        *item = nullptr;
        if (key.vt != VT_BSTR)
            return E_INVALIDARG;
        const auto found = channels.find(platform::ToWString(key.bstrVal));
        if (found == channels.end())
            return E_INVALIDARG;
        *item = CComPtr<IFdtChannel>(found->second).Detach();
        return S_OK;
    }
    std::map<std::wstring, CComPtr<IFdtChannel>> channels;
};

} // namespace Topology
