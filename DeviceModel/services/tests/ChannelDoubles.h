// Doubles of the DTM's channel administration and of its channel objects, and the validation of
// channel documents against the test frame's schemas.
#pragma once

#include "dtmframework/base/DTMBaseCallback.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "platform/com/ComObject.h"
#include "platform/fdt/ChannelInterfaces.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace services_test {

// Validates the text against the test frame's schemas; the failure's message when it does not.
inline ::testing::AssertionResult Validates(const _bstr_t& xml)
{
    // The schemas of the source tree.
    const std::string folder = std::string(ZELK_SOURCE_DIR) + "/tools/testframe/schemas";
    // Asks the loader's cache for one schema that stands for the whole folder. The node is tested
    // as well as the result code, so a lookup that succeeds without a node counts as missing.
    const auto hasChannelSchema = [] {
        CComPtr<IXMLDOMSchemaCollection> cache = GetXMLLoader()->GetSchemaCache();
        CComPtr<IXMLDOMNode> schema;
        return cache && cache->get(CComBSTR(L"x-schema:FDTHARTChannelParameterSchema.xml"), &schema) == S_OK && schema;
    };
    // The folder is loaded only when the schema is missing, so later calls skip the loading.
    if (!hasChannelSchema()) {
        GetXMLLoader()->AddSchemasFromFolder(_bstr_t(folder.c_str()), false);
    }
    // Asked again because the loading call's outcome is not looked at. A wrong folder is thus
    // reported by its path and not as an invalid document.
    if (!hasChannelSchema()) {
        return ::testing::AssertionFailure() << "no channel parameter schema in " << folder;
    }
    // The loader reports an invalid document by throwing, which becomes a test failure here; an
    // exception of another type passes through to the test.
    try {
        GetXMLLoader()->Validate(L"channel", xml, true);
        return ::testing::AssertionSuccess();
    } catch (const CBaseException& e) {
        return ::testing::AssertionFailure() << e.GetMessage().utf8();
    }
}

// Keeps what the code under test writes into a channel. The getters return E_NOTIMPL and leave
// their out arguments untouched, so a caller cannot read the written values back through the
// interface; tests read the members.
class FakeChannel : public platform::ComObject<IChannelConfiguration> {
public:
    HRESULT GetChannelType(ULONG*) override { return E_NOTIMPL; }
    HRESULT GetSupportedProtocolsXML(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetParameterXML(BSTR*) override { return E_NOTIMPL; }
    HRESULT IsChannelProtected(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetChannelId(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetChannelTag(BSTR*) override { return E_NOTIMPL; }
    HRESULT SetChannelTag(BSTR) override { return E_NOTIMPL; }
    HRESULT NotImplementedA() override { return E_NOTIMPL; }
    HRESULT NotImplementedB() override { return E_NOTIMPL; }
    HRESULT SetParameterXML(BSTR xml) override
    {
        m_xml = _bstr_t(xml).wstr();
        return S_OK;
    }
    HRESULT SetChannelId(BSTR id) override
    {
        m_id = _bstr_t(id).wstr();
        return S_OK;
    }
    HRESULT AddSupportedProtocol(BSTR id, BSTR name) override
    {
        // One entry per call in call order, id before name, so L"1" and L"HART" are kept as
        // L"1|HART".
        m_protocols.push_back(_bstr_t(id).wstr() + L"|" + _bstr_t(name).wstr());
        return S_OK;
    }
    std::wstring m_xml;
    std::wstring m_id;
    std::vector<std::wstring> m_protocols;
};

// Hands out FakeChannel objects and keeps the added ones. Creating and adding are counted apart,
// so a test can notice a channel that was created but not added.
class RecordingChannels : public IChannelAdministration {
public:
    LONG GetChannelCount() override { return static_cast<LONG>(m_added.size()); }
    HRESULT GetChannel(LONG, IFdtChannel**) override { return E_NOTIMPL; }
    void CreateChannel(CComPtr<IUnknown>& channel, LONG type, IChannelAdministration* owner, IUnknown* a, IUnknown* b,
                       IUnknown* c) override
    {
        // These expectations do not end the call: after a mismatch the channel is still created,
        // and the caller gets an object to work with.
        EXPECT_EQ(type, 4);
        EXPECT_EQ(owner, this);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(b, nullptr);
        EXPECT_EQ(c, nullptr);
        ++m_created;
        auto* fake = new FakeChannel;
        channel = static_cast<IUnknown*>(fake);
        m_last = fake;
    }
    void AddChannel(const _bstr_t& name, IUnknown* channel) override { m_added.push_back({name.wstr(), channel}); }
    int m_created = 0;
    // Borrowed and replaced by each creation. It stays usable while a reference to the channel is
    // held, as m_added does from AddChannel on.
    FakeChannel* m_last = nullptr;
    std::vector<std::pair<std::wstring, CComPtr<IUnknown>>> m_added;
};

} // namespace services_test
