/*
 * Loads one input twice through the persistence manager: over a DTM that already holds a data set,
 * and into a new one. Dtm plays the callback, the container and the notification sink at once, and
 * registers its components when a device type is set. Snapshot turns the state into one text, so
 * that two moments or two DTMs compare as strings. The entry returns an empty string when the
 * properties hold, otherwise a sentence naming the broken one.
 */
#include "dtmframework/documents/fuzz/PersistenceStreamFuzzEntry.h"

#include "dtmframework/HART/SlaveAddressInfo.h"
#include "dtmframework/base/ContainerServices.h"
#include "dtmframework/base/DTMBaseCallback.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/InternalPersistenceAdapter.h"
#include "dtmframework/documents/DeviceType.h"
#include "dtmframework/documents/PersistenceManager.h"
#include "dtmframework/documents/StorageHeader.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/StreamWrapper.h"
#include "dtmframework/foundation/StringObject.h"
#include "dtmframework/foundation/XMLLoader.h"

namespace documents::fuzz {

namespace {

const wchar_t* const kDeviceType = L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
                                   L"<fdt:VersionInformation name=\"PELTO\"/></fdt:DtmDeviceType>";

// A new status reads 0 and false, which the check of a refused stream in a new DTM relies on.
class Status : public IDTMStatus {
public:
    void SetDataSetState(LONG state) override { dataSetState = state; }
    LONG GetDataSetState() override { return dataSetState; }
    void SetIsModifiedInDevice(bool value) override { modified = value; }
    bool GetIsModifiedInDevice() override { return modified; }
    DtmState GetState() override { return DtmStateRunning; }

    LONG dataSetState = 0;
    bool modified = false;
};

// The device model's text: it refuses a text that is not XML and keeps its value then.
class DeviceModelText : public CStringObject {
public:
    void ReadFromXML(const _bstr_t& text) override
    {
        // The parse only tests the text: the loaded document is dropped and the text is stored as
        // it came. An empty text skips the test and is stored too.
        if (text.length() != 0 && !GetXMLLoader()->LoadFromString(text, false, &g_NullNamespaceManager))
            throw CBaseException(L"DeviceModelText", 526, text);
        CStringObject::ReadFromXML(text);
    }
};

// A DTM as the persistence manager sees it: the base's adapter over its device type and status,
// and the components the DTM core registers once a device type is accepted.
class Dtm : public IDTMBaseCallback, public IContainerServices, public IDTMNotification {
public:
    Dtm()
    {
        adapter.Initialize(&status, &deviceType);
        // Dtm is passed three times because it implements three of the interfaces that the manager
        // works with.
        manager.Initialize(&status, this, this, this, &adapter);
    }

    // The name must stay the one in kDeviceType, or the earlier data set would not be accepted.
    bool Callback_IsDeviceTypeSupported(CDeviceType* type) override { return type->GetVerInfo_Name() == L"PELTO"; }
    void Callback_DeviceTypeSet(CDeviceType* type) override
    {
        // Overwrites the tag and the address, so a caller that wants other values sets them
        // afterwards. The device model gets no starting value here.
        tag.SetValue(type->GetVerInfo_Name());
        busInformation.SetSlaveAddress(0);
        manager.AddComponent(&tag);
        manager.AddComponent(&busInformation);
        manager.AddComponent(&deviceModel);
    }

    LONG ShowUserMessage(const _bstr_t&) override { return 0; }
    void SignalError(const _bstr_t&) override {}
    void SignalProgress(const _bstr_t&, SHORT, bool) override {}

    // Loads the bytes; false when the load is refused with a framework error.
    bool Load(const std::string& bytes)
    {
        CComPtr<IStream> stream;
        if (FAILED(platform::CreateMemoryStreamOnBytes(bytes.data(), bytes.size(), &stream)))
            return false;
        // Only a framework error counts as a refusal; any other exception passes through to the
        // caller of the entry.
        try {
            manager.Load(stream);
            return true;
        } catch (const CBaseException&) {
            return false;
        }
    }

    std::string Saved()
    {
        CComPtr<IStream> target = CStreamWrapper::CreateMemoryStream();
        manager.Save(target, false);
        return platform::GetMemoryStreamBytes(target);
    }

    // Everything a load may change, as text.
    std::string Snapshot()
    {
        // The dirty flag and the size are read before Saved() runs at the end, so that save cannot
        // influence them in this text.
        std::string text = "tag " + tag.GetValue().utf8() + "\nbus " + busInformation.BuildXML().utf8() + "\nmodel " +
                           deviceModel.GetValue().utf8() + "\nstate " + std::to_string(status.dataSetState) +
                           "\nmodified " + std::to_string(status.modified) + "\ndirty " +
                           std::to_string(manager.IsDirty()) + "\nsize " + std::to_string(manager.GetSize());
        // Having no device type is a state like any other, so the adapter's error becomes part of
        // the text instead of ending the snapshot.
        try {
            text += "\ndevice type " + adapter.GetDeviceTypeXml().utf8();
        } catch (const CBaseException&) {
            text += "\nno device type";
        }
        CComPtr<IStream> repository = CStreamWrapper::CreateMemoryStream();
        CStreamWrapper wrapper(repository);
        manager.GetRepository().WriteToStream(wrapper);
        return text + "\nrepository " + platform::GetMemoryStreamBytes(repository) + "\nsaved " + Saved();
    }

    // The components are registered by address and the manager is given this object's address, so
    // a Dtm must not be copied or moved.
    Status status;
    CDeviceType deviceType;
    CInternalPersistenceAdapter adapter;
    CPersistenceManager manager;
    CStringObject tag;
    CSlaveAddressInfo busInformation;
    DeviceModelText deviceModel;
};

// The data set of a DTM that was configured and saved before the input is loaded over it.
std::string EarlierDataSet()
{
    Dtm dtm;
    CDeviceType type(kDeviceType, nullptr);
    dtm.adapter.TakeDeviceType(&type);
    // Called by hand, since no load does it here, and before the values below, which it would
    // reset. Those differ from a new DTM's, such as tag PT-101 instead of PELTO, address 3 instead
    // of 0 and state 1 instead of 0, so a refused load that resets one shows up.
    dtm.Callback_DeviceTypeSet(&type);
    dtm.tag.SetValue(L"PT-101");
    dtm.busInformation.SetSlaveAddress(3);
    dtm.deviceModel.SetValue(L"<DeviceModel><Parameter id='1'>12.5</Parameter></DeviceModel>");
    dtm.status.dataSetState = 1;
    dtm.status.modified = true;
    dtm.manager.GetRepository().SetItem(L"Unit", CComVariant(L"bar"));
    dtm.manager.Publish(false, true);
    return dtm.Saved();
}

} // namespace

std::string PersistenceStreamFuzzEntry(const std::uint8_t* data, std::size_t size)
{
    // Built on the first call and reused for later inputs, so it must not depend on the input.
    static const std::string earlier = EarlierDataSet();
    const std::string input(reinterpret_cast<const char*>(data), size);

    Dtm loaded;
    if (!loaded.Load(earlier))
        return "the earlier data set does not load";
    const std::string before = loaded.Snapshot();
    if (!loaded.Load(input)) {
        if (loaded.Snapshot() != before)
            return "a refused stream changed the loaded DTM";
    } else if (input.compare(0, loaded.manager.GetSize(), loaded.Saved()) != 0 || loaded.Saved().empty()) {
        // Only the first GetSize() bytes count: with 120 bytes of input and a size of 100, the
        // last 20 are ignored. An empty save is a failure of its own, because with size 0 it would
        // compare equal.
        return "the save after a load is not the bytes that were read";
    }

    Dtm fresh;
    if (!fresh.Load(input)) {
        // The tag and the address are not looked at, as Callback_DeviceTypeSet gives them values
        // as soon as it is called.
        if (fresh.deviceModel.GetValue().length() || fresh.manager.GetRepository().GetCount() ||
            fresh.status.dataSetState != 0 || fresh.status.modified || !fresh.Saved().empty())
            return "a refused stream left values in a new DTM";
        return {};
    }
    const std::string saved = fresh.Saved();
    Dtm again;
    if (!again.Load(saved))
        return "the saved bytes of a loaded stream do not load";
    // Both DTMs were filled by a single load, so even the dirty flag and the size must agree.
    if (again.Snapshot() != fresh.Snapshot())
        return "the saved bytes load into other values";
    return {};
}

} // namespace documents::fuzz
