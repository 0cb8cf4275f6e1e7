// The data set in the frame's stream: counted locks, publishing, the byte layout of every format
// version, and damaged streams that must leave the DTM as it was.
#include "dtmframework/documents/PersistenceManager.h"
#include "dtmframework/HART/SlaveAddressInfo.h"
#include "dtmframework/base/ContainerServices.h"
#include "dtmframework/base/DTMBaseCallback.h"
#include "dtmframework/base/InternalPersistenceAdapter.h"
#include "dtmframework/documents/DeviceType.h"
#include "dtmframework/documents/tests/DocumentsTestSupport.h"
#include "dtmframework/foundation/StringObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace documents_test;

namespace {

// Hand-written encoders of the stream items: little-endian DWORDs and stream strings (byte count,
// then UTF-16LE without terminator).
struct Bytes {
    std::string data;
    // Writes the lowest byte first, so 72 becomes 48 00 00 00. The encoders return the object
    // itself so that a whole stream can be written as one chain.
    Bytes& U32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& U16(uint16_t value)
    {
        data.push_back(static_cast<char>(value & 0xFF));
        data.push_back(static_cast<char>(value >> 8));
        return *this;
    }
    Bytes& Str(const std::string& ascii)
    {
        // The count is in bytes, not characters: "a" is written as 02 00 00 00 61 00.
        U32(static_cast<uint32_t>(ascii.size() * 2));
        for (char c : ascii)
            U16(static_cast<unsigned char>(c));
        return *this;
    }
    // Appends a part that is already encoded, such as a repository, without a count in front.
    Bytes& Raw(const std::string& bytes)
    {
        data += bytes;
        return *this;
    }
};

// With 36 characters the marker takes 72 bytes of text plus its count, which puts the format
// version at offset 76.
const char* const kMarker = "786733B6-1A38-4008-8279-35199C31106C";
const char* const kDeviceType = "<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
                                "<fdt:VersionInformation name=\"PELTO\"/></fdt:DtmDeviceType>";
// Well-formed like the first device type, but with a name that Callback does not support, so that
// a load fails by refusal and not by parsing.
const char* const kOtherDeviceType = "<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
                                     "<fdt:VersionInformation name=\"OTHER\"/></fdt:DtmDeviceType>";

// Uses EXPECT because the fatal gtest assertions cannot be used in a function that returns a
// value.
CComPtr<IStream> StreamOf(const std::string& bytes)
{
    CComPtr<IStream> stream;
    EXPECT_EQ(S_OK, platform::CreateMemoryStreamOnBytes(bytes.data(), bytes.size(), &stream));
    return stream;
}

class Status : public IDTMStatus {
public:
    DtmState GetState() override { return state; }
    _bstr_t GetTag() override { return L"TAG"; }
    void SetIsModifiedInDevice(bool) override {}
    void SetDataSetState(LONG) override {}
    DtmState state = DtmStateRunning;
};

class Notification : public IDTMNotification {
public:
    void SignalParameterChanged() override { ++parameterChanged; }
    bool SignalSaveRequest() override
    {
        ++saveRequests;
        return true;
    }
    void SignalError(const _bstr_t& text) override { errors.push_back(text.wstr()); }
    void SignalProgress(const _bstr_t&, SHORT, bool) override {}
    int parameterChanged = 0;
    int saveRequests = 0;
    std::vector<std::wstring> errors;
};

class Container : public IContainerServices {
public:
    // Counts the request even when it is refused, so the counters show how often the frame was
    // asked, not how often it agreed.
    bool LockDataSet() override
    {
        ++locks;
        return grantLock;
    }
    bool UnlockDataSet() override
    {
        ++unlocks;
        return acceptUnlock;
    }
    LONG ShowUserMessage(const _bstr_t&) override { return 0; }
    bool grantLock = true;
    bool acceptUnlock = true;
    int locks = 0;
    int unlocks = 0;
};

// A component that refuses the text "bad".
class PickyComponent : public CStringObject {
public:
    void ReadFromXML(const _bstr_t& text) override
    {
        // Throws before the base class sees the text, so the component still holds its old value
        // after a refusal.
        if (text == L"bad")
            throw CBaseException(L"PickyComponent", 526, L"bad");
        CStringObject::ReadFromXML(text);
    }
};

// A component that another thread changes right after its text was taken for a publish, as the
// frame's parameter document changes a data set while the worker publishes an upload.
class ChangedWhileWritten : public CStringObject {
public:
    _bstr_t WriteToXML() override
    {
        // The text is taken before the value changes, so the caller receives the old text while
        // the component already holds the new one. Clearing changeTo makes this happen once per
        // setting.
        const _bstr_t text = CStringObject::WriteToXML();
        if (!changeTo.empty()) {
            SetValue(_bstr_t(changeTo.c_str()));
            changeTo.clear();
        }
        return text;
    }
    std::wstring changeTo;
};

// The device-specific DTM: accepts the PELTO device type and registers three components.
class Callback : public IDTMBaseCallback {
public:
    explicit Callback(CPersistenceManager& manager) : manager_(manager) {}
    bool Callback_IsDeviceTypeSupported(CDeviceType* deviceType) override
    {
        return deviceType->GetVerInfo_Name() == L"PELTO";
    }
    // Components are registered here and not at construction, so the manager has none of them
    // until a device type is accepted. A second call would register the same three again, which is
    // why tests watch the counter.
    void Callback_DeviceTypeSet(CDeviceType*) override
    {
        ++deviceTypeSet;
        for (PickyComponent& component : components)
            manager_.AddComponent(&component);
    }
    void Callback_DataSetEvent(LONG code) override
    {
        // The event is recorded before the throw, so the list is complete even when the handler
        // fails.
        events.push_back(code);
        if (throwOnEvent)
            throw std::runtime_error("event failed");
    }
    PickyComponent components[3];
    std::vector<LONG> events;
    int deviceTypeSet = 0;
    bool throwOnEvent = false;

private:
    CPersistenceManager& manager_;
};

class Adapter : public IInternalPersistenceAdapter {
public:
    // The device type counts only after one has been taken; before that its own dirty flag is
    // ignored.
    bool IsDirty() override { return dirty || (hasDeviceType && deviceType.IsDirty()); }
    void SetDirty() override { dirty = true; }
    void ResetDirty() override
    {
        dirty = false;
        if (hasDeviceType)
            deviceType.ResetDirty();
    }
    _bstr_t GetDeviceTypeXml() override { return fixedXml.length() ? fixedXml : deviceType.WriteToXML(); }
    LONG GetDataSetState() override { return dataSetState; }
    bool IsModifiedInDevice() override { return modified; }
    void SetModifiedInDevice(bool value) override { modified = value; }
    void SetDataSetState(LONG state) override { dataSetState = state; }
    void TakeDeviceType(CDeviceType* other) override
    {
        // Copies the content, so the caller's object may be a local one, as in GiveDeviceType.
        other->CopyTo(&deviceType);
        hasDeviceType = true;
    }
    bool IsDeviceTypeEmpty() override { return !hasDeviceType; }

    CDeviceType deviceType;
    bool hasDeviceType = false;
    // When set, the device type text that the data set carries (so written bytes are known).
    _bstr_t fixedXml;
    // A new data set starts dirty. Tests that want an unlock to reach the frame at once must reset
    // this first.
    bool dirty = true;
    LONG dataSetState = 0;
    bool modified = false;
};

class PersistenceTest : public ::testing::Test {
protected:
    // Runs before each test, so every test starts with a manager that has no device type and no
    // published data.
    void SetUp() override { manager.Initialize(&status, &notification, &container, &callback, &adapter); }

    // A new DTM that accepts the device type and holds three components.
    void GiveDeviceType()
    {
        CDeviceType type(kDeviceType, nullptr);
        callback.Callback_DeviceTypeSet(&type);
        adapter.TakeDeviceType(&type);
        adapter.fixedXml = kDeviceType;
    }

    std::string Saved()
    {
        CComPtr<IStream> target = StreamOf("");
        // Passing false keeps the data set dirty, so a test can look at the bytes halfway without
        // changing what the next publish does.
        manager.Save(target, false);
        return platform::GetMemoryStreamBytes(target);
    }

    std::vector<std::wstring> Values()
    {
        std::vector<std::wstring> values;
        for (PickyComponent& c : callback.components)
            values.push_back(c.GetValue().wstr());
        return values;
    }

    Status status;
    Notification notification;
    Container container;
    CPersistenceManager manager;
    Callback callback{manager};
    Adapter adapter;
};

// The current layout written by hand: header, device type, state, flag, repository, components.
std::string CurrentStream(const std::vector<std::string>& components, uint32_t state, uint32_t modified,
                          const std::string& repository)
{
    Bytes bytes;
    // The count is taken from the list itself, so a stream with a count that disagrees has to be
    // patched afterwards.
    bytes.Str(kMarker).U32(4).U32(static_cast<uint32_t>(components.size())).Str(kDeviceType).U32(state).U32(modified);
    bytes.Raw(repository);
    for (const std::string& text : components)
        bytes.Str(text);
    return bytes.data;
}

} // namespace

TEST_F(PersistenceTest, NestedLocksAskTheFrameOnceEachWay)
{
    // The adapter starts dirty, and the last unlock of a dirty data set would wait for a save
    // instead of reaching the container.
    manager.ResetDirty();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(manager.LockDataSet());
    EXPECT_TRUE(manager.HasLock());
    for (int i = 0; i < 3; ++i)
        manager.UnlockDataSet();
    EXPECT_EQ(1, container.locks);
    EXPECT_EQ(1, container.unlocks);
    EXPECT_FALSE(manager.HasLock());
    // An unlock without a lock is ignored; it must not be passed on or push the count below zero.
    manager.UnlockDataSet();
    EXPECT_EQ(1, container.unlocks);
}

TEST_F(PersistenceTest, LastUnlockOfADirtyDataSetWaitsForTheSave)
{
    GiveDeviceType();
    ASSERT_TRUE(manager.LockDataSet());
    manager.Publish(true, false);
    // The first save request comes from the publish and the second from the last unlock, which
    // asks again because the data set is still dirty.
    EXPECT_EQ(1, notification.saveRequests);
    manager.UnlockDataSet();
    EXPECT_EQ(2, notification.saveRequests);
    EXPECT_EQ(0, container.unlocks);
    // A lock while the unlock is pending keeps the frame's lock without asking again.
    EXPECT_TRUE(manager.LockDataSet());
    EXPECT_EQ(1, container.locks);
    // Leaves the unlock pending once more, so that the save below has a lock to release.
    manager.UnlockDataSet();

    CComPtr<IStream> target = StreamOf("");
    // A save that clears the dirty state also completes the pending unlock: the frame hears of the
    // changed parameters and gets its lock back.
    manager.Save(target, true);
    EXPECT_EQ(1, notification.parameterChanged);
    EXPECT_EQ(1, container.unlocks);
    EXPECT_FALSE(manager.HasLock());
    EXPECT_FALSE(manager.IsDirty());
    EXPECT_EQ(manager.GetSize(), platform::GetMemoryStreamBytes(target).size());
}

TEST_F(PersistenceTest, AChangeMadeWhileTheDataSetIsWrittenIsPublishedNext)
{
    GiveDeviceType();
    ChangedWhileWritten changed;
    changed.SetValue(L"before");
    // Added after the three components of the device type, so its text comes last in the stream.
    manager.AddComponent(&changed);
    ASSERT_TRUE(manager.LockDataSet());
    // Armed just before the publish, so the change falls between taking the text and the end of
    // that publish.
    changed.changeTo = L"meanwhile";
    manager.Publish(true, false);
    // If the publish cleared the dirty flag regardless of the newer value, "meanwhile" would never
    // be written.
    EXPECT_TRUE(changed.IsDirty()) << "the change is still to be published";
    // Searches for the encoded string including its byte count, 12 for "before", so a longer text
    // that merely contains the word does not match.
    EXPECT_NE(Saved().find(Bytes().Str("before").data), std::string::npos);

    manager.Publish(true, false);
    EXPECT_NE(Saved().find(Bytes().Str("meanwhile").data), std::string::npos) << "the change reached the data set";
    EXPECT_FALSE(changed.IsDirty());
    manager.UnlockDataSet();
}

TEST_F(PersistenceTest, RefusedLockAndRefusedUnlock)
{
    container.grantLock = false;
    // A refusal must not leave a counted lock behind; otherwise the next attempt would succeed
    // without asking the frame.
    EXPECT_FALSE(manager.LockDataSet());
    EXPECT_FALSE(manager.HasLock());
    container.grantLock = true;
    ASSERT_TRUE(manager.LockDataSet());
    // While the frame holds the lock, HasLock answers false even though the DTM's own request was
    // granted just before.
    manager.SetLockedByFrame(true);
    EXPECT_FALSE(manager.HasLock());
    manager.SetLockedByFrame(false);

    manager.ResetDirty();
    container.acceptUnlock = false;
    // The manager gives up its lock even if the frame refuses the unlock, and reports the refusal
    // as an error text instead of throwing.
    manager.UnlockDataSet();
    EXPECT_FALSE(manager.HasLock());
    ASSERT_EQ(1u, notification.errors.size());
    EXPECT_EQ(L"DataSet cannot be unlocked. Please ask the administrator to clean up the database.",
              notification.errors[0]);
}

TEST_F(PersistenceTest, PublishNeedsALockOnlyWhenItNotifiesTheFrame)
{
    GiveDeviceType();
    CapturingLogger logger;
    // The first argument asks for the frame to be notified. Without a lock such a publish is
    // logged and dropped, so the size stays 0.
    manager.Publish(true, true);
    EXPECT_EQ(0u, manager.GetSize());
    ASSERT_EQ(1u, logger.Errors().size());
    EXPECT_EQ(L"Publish was called without having a lock!", logger.Errors()[0].message);

    // Without the notification no lock is needed: the data set is built, but no save is requested.
    manager.Publish(false, true);
    EXPECT_GT(manager.GetSize(), 0u);
    EXPECT_EQ(0, notification.saveRequests);

    // Nothing changed: a clean data set sends nothing, a dirty one only asks for the save.
    ASSERT_TRUE(manager.LockDataSet());
    manager.ResetDirty();
    manager.Publish(true, false);
    EXPECT_EQ(0, notification.saveRequests);
    manager.SetDirty();
    const std::string before = Saved();
    callback.components[0].SetValue(L"ignored until published");
    // Resetting the flag by hand hides the new value from the publish, which goes by the dirty
    // flags and does not compare values. The saved bytes therefore stay the same while the save is
    // still requested.
    callback.components[0].ResetDirty();
    manager.Publish(true, false);
    EXPECT_EQ(1, notification.saveRequests);
    EXPECT_EQ(before, Saved());
    manager.UnlockDataSet();
}

TEST_F(PersistenceTest, CurrentLayoutIsByteExact)
{
    GiveDeviceType();
    adapter.dataSetState = 3;
    adapter.modified = true;
    callback.components[0].SetValue(L"TT-101");
    callback.components[1].SetValue(L"");
    callback.components[2].SetValue(L"<DeviceModel/>");
    // Items are added as b, then a, but written in key order, so the bytes do not depend on the
    // order of insertion.
    manager.GetRepository().SetItem(L"b", CComVariant(L"abc"));
    manager.GetRepository().SetItem(L"a", CComVariant(7));
    manager.Publish(false, false);

    // Repository: count 2, then "a" (VT_I4 7) before "b" (VT_BSTR "abc" with its terminator).
    Bytes repository;
    // Unlike the stream strings, a VT_BSTR value includes its terminator: "abc" takes 3 * 2 + 2 =
    // 8 bytes.
    repository.U32(2).Str("a").U16(3).U32(7).Str("b").U16(8).U32(8).U16('a').U16('b').U16('c').U16(0);
    const std::string expected = CurrentStream({"TT-101", "", "<DeviceModel/>"}, 3, 1, repository.data);
    const std::string written = Saved();
    EXPECT_EQ(expected, written);
    // Guards the fixed offsets below, since substr throws when it starts beyond the end.
    ASSERT_GT(written.size(), 88u);
    // The marker's stream string: count 72 at 0, the text from 4; version at 76, count at 80.
    EXPECT_EQ(std::string("\x48\x00\x00\x00\x37\x00", 6), written.substr(0, 6));
    // The explicit length of 8 is needed because the literal contains zero bytes, at which the
    // plain constructor would stop.
    EXPECT_EQ(std::string("\x04\x00\x00\x00\x03\x00\x00\x00", 8), written.substr(76, 8));
    EXPECT_EQ(Bytes().Str(kDeviceType).data, written.substr(84, 4 + 2 * std::string(kDeviceType).size()));
    EXPECT_EQ(manager.GetSize(), written.size());
    // Publishing, not saving, clears the flags of the components and the repository.
    EXPECT_FALSE(callback.components[0].IsDirty());
    EXPECT_FALSE(manager.GetRepository().IsDirty());
}

TEST_F(PersistenceTest, EmptyRepositoryIsOneZeroCount)
{
    GiveDeviceType();
    // Nothing has been set in the components, and still a complete stream is produced, with three
    // empty texts of one zero count each.
    manager.Publish(false, true);
    const std::string expected = CurrentStream({"", "", ""}, 0, 0, Bytes().U32(0).data);
    EXPECT_EQ(expected, Saved());
}

TEST_F(PersistenceTest, EveryFormatVersionLoads)
{
    const std::string repository = Bytes().U32(1).Str("k").U16(3).U32(42).data;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::wstring> values;
        LONG state;
        bool modified;
        bool hasItem;
    };
    // Each version adds to the one before: without a header the device type comes first, version 1
    // puts marker, version and component count in front, 2 adds the data-set state, 3 the modified
    // flag and 4 the repository. Whatever a version lacks is expected as state 0, not modified and
    // no items. The flag 5 in the version 3 stream reads as true, yet must be saved as 5 again.
    const std::vector<Case> cases = {
        {"no header", Bytes().Str(kDeviceType).Str("t").Str("b").Str("d").data, {L"t", L"b", L"d"}, 0, false, false},
        {"lower-case marker is no header",
         Bytes().Str("786733b6-1a38-4008-8279-35199c31106c").Str("b").Str("d").data,
         {L"", L"", L""},
         0,
         false,
         false},
        {"version 1, two of three components",
         Bytes().Str(kMarker).U32(1).U32(2).Str(kDeviceType).Str("t").Str("b").data,
         {L"t", L"b", L""},
         0,
         false,
         false},
        {"version 2",
         Bytes().Str(kMarker).U32(2).U32(3).Str(kDeviceType).U32(1).Str("t").Str("b").Str("d").data,
         {L"t", L"b", L"d"},
         1,
         false,
         false},
        {"version 3",
         Bytes().Str(kMarker).U32(3).U32(3).Str(kDeviceType).U32(2).U32(5).Str("t").Str("b").Str("d").data,
         {L"t", L"b", L"d"},
         2,
         true,
         false},
        {"version 4", CurrentStream({"t", "b", "d"}, 3, 1, repository), {L"t", L"b", L"d"}, 3, true, true},
        // A newer release's stream is read as version 4, and its data-set state as it stands.
        {"version 5",
         Bytes()
             .Str(kMarker)
             .U32(5)
             .U32(3)
             .Str(kDeviceType)
             .U32(2)
             .U32(1)
             .Raw(repository)
             .Str("t")
             .Str("b")
             .Str("d")
             .data,
         {L"t", L"b", L"d"},
         2,
         true,
         true},
        {"data-set state of a newer release",
         CurrentStream({"t", "b", "d"}, 7, 0, repository),
         {L"t", L"b", L"d"},
         7,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh objects for each case, because loading into a DTM that already has a device type
        // follows other rules: it marks the data set dirty and does not set the type again.
        Status caseStatus;
        Notification caseNotification;
        Container caseContainer;
        CPersistenceManager caseManager;
        Callback caseCallback(caseManager);
        Adapter caseAdapter;
        caseManager.Initialize(&caseStatus, &caseNotification, &caseContainer, &caseCallback, &caseAdapter);
        // This row is picked out by its name, and its expected values are not looked at.
        if (std::string(c.name).find("lower-case") != std::string::npos) {
            // The foreign first string is read as the device type, which does not parse.
            EXPECT_EQ(522, CatchFramework([&] { caseManager.Load(StreamOf(c.bytes)); }).GetErrorCode());
            continue;
        }
        caseManager.Load(StreamOf(c.bytes));
        EXPECT_EQ(1, caseCallback.deviceTypeSet);
        EXPECT_FALSE(caseAdapter.IsDeviceTypeEmpty());
        std::vector<std::wstring> values;
        for (PickyComponent& component : caseCallback.components)
            values.push_back(component.GetValue().wstr());
        EXPECT_EQ(c.values, values);
        EXPECT_EQ(c.state, caseAdapter.dataSetState);
        EXPECT_EQ(c.modified, caseAdapter.modified);
        EXPECT_EQ(c.hasItem ? 1u : 0u, caseManager.GetRepository().GetCount());
        EXPECT_FALSE(caseManager.IsDirty());
        // A save right after the load writes exactly the bytes that were read.
        CComPtr<IStream> target = StreamOf("");
        // Saving does not convert an old stream to the current version; the bytes stay as read
        // until something is published.
        caseManager.Save(target, false);
        EXPECT_EQ(c.bytes, platform::GetMemoryStreamBytes(target));
        // Loading sends 2 and 3, saving sends 4 and 5.
        EXPECT_EQ((std::vector<LONG>{2, 3, 4, 5}), caseCallback.events);
    }
}

TEST_F(PersistenceTest, TrailingBytesAndExtraTextsAreNotCopied)
{
    // Four texts are announced, but the device type registers three components, so "extra" has no
    // taker.
    const std::string stream = CurrentStream({"t", "b", "d", "extra"}, 0, 0, Bytes().U32(0).data);
    const std::string expected = CurrentStream({"t", "b", "d"}, 0, 0, Bytes().U32(0).data);
    manager.Load(StreamOf(stream + "trailing"));
    // The copy holds what was read: the count field still says 4.
    std::string copied = expected;
    // Offset 80 is the low byte of the component count, which CurrentStream wrote as 3.
    copied[80] = 4;
    EXPECT_EQ(copied, Saved());
    // The size covers the copied bytes: neither the 14 bytes of "extra" with its count nor the 8
    // of "trailing" are included.
    EXPECT_EQ(copied.size(), manager.GetSize());
}

TEST_F(PersistenceTest, ReloadIntoALoadedDtmMarksTheDataSetDirty)
{
    manager.Load(StreamOf(CurrentStream({"t", "b", "d"}, 0, 0, Bytes().U32(0).data)));
    EXPECT_FALSE(manager.IsDirty());
    // The DTM already has a device type now, so this load replaces live data and leaves something
    // to be saved.
    manager.Load(StreamOf(CurrentStream({"u", "c", "e"}, 1, 0, Bytes().U32(0).data)));
    EXPECT_TRUE(manager.IsDirty());
    // The components registered by the first load are reused; setting the type again would add
    // them twice.
    EXPECT_EQ(1, callback.deviceTypeSet);
    EXPECT_EQ((std::vector<std::wstring>{L"u", L"c", L"e"}), Values());
}

TEST_F(PersistenceTest, DamagedStreamsLeaveTheDtmAsItWas)
{
    const std::string good = CurrentStream({"t", "b", "d"}, 1, 1, Bytes().U32(1).Str("k").U16(3).U32(42).data);
    manager.Load(StreamOf(good));
    const std::string next = CurrentStream({"u", "c", "e"}, 2, 0, Bytes().U32(1).Str("j").U16(3).U32(1).data);

    std::vector<std::pair<std::string, std::string>> damaged;
    // Cuts the stream after each possible length, including 0, so the end falls inside every field
    // and also exactly between fields.
    for (std::size_t cut = 0; cut < next.size(); ++cut)
        damaged.emplace_back("cut at " + std::to_string(cut), next.substr(0, cut));
    // Overwrites one byte in a copy of the good stream, so each entry carries a single damage.
    auto flip = [&](const char* name, std::size_t offset, char value) {
        std::string bytes = next;
        bytes[offset] = value;
        damaged.emplace_back(name, bytes);
    };
    // The device type string starts at 84 with a 4-byte count. Behind it follow 4 bytes of state,
    // 4 of flag and then the repository.
    const std::size_t deviceTypeEnd = 84 + 4 + 2 * std::string(kDeviceType).size();
    // Offset 10 is the marker's fourth character: 4 bytes of count plus 3 * 2. Without a valid
    // marker the stream is taken as one without header, and the marker text fails as a device
    // type.
    flip("marker letter", 10, 'x');
    // Offset 83 is the highest byte of the count, which turns 3 into 0x10000003.
    flip("component count too large", 83, 0x10);
    flip("device type count odd", 84, 0x01);
    flip("device type count too large", 87, 0x40);
    // The text starts at 88, so this replaces its second character and the XML begins with "<#".
    flip("device type text", 90, '#');
    // Skips state and flag and hits the highest byte of the item count, turning 1 into 0x7F000001.
    flip("repository count too large", deviceTypeEnd + 8 + 3, 0x7F);
    // The key "j" has a count of 2; 3 bytes cannot hold whole UTF-16 characters.
    flip("repository key count odd", deviceTypeEnd + 8 + 4, 0x03);
    // The last text "e" takes 4 + 2 bytes, so this is the low byte of its count: 127 bytes are
    // announced and 2 are left.
    flip("last text count", next.size() - 6, 0x7F);

    // The same manager takes all the damaged streams in turn, so a value leaking from one failed
    // load would also show in the following checks.
    for (const auto& [name, damagedBytes] : damaged) {
        SCOPED_TRACE(name);
        // A named copy: lambdas of clang 14 cannot capture a structured binding.
        const auto& bytes = damagedBytes;
        const CBaseException error = CatchFramework([&] { manager.Load(StreamOf(bytes)); });
        EXPECT_EQ(522, error.GetErrorCode());
        EXPECT_EQ((std::vector<std::wstring>{L"t", L"b", L"d"}), Values());
        EXPECT_EQ(1, adapter.dataSetState);
        EXPECT_TRUE(adapter.modified);
        EXPECT_EQ(1u, manager.GetRepository().GetCount());
        // The held copy of the data set must survive too, not just the values in the components.
        EXPECT_EQ(good, Saved());
    }
    EXPECT_EQ(1, callback.deviceTypeSet);
}

TEST_F(PersistenceTest, RefusedComponentTextRestoresEveryValue)
{
    const std::string good = CurrentStream({"t", "b", "d"}, 1, 0, Bytes().U32(0).data);
    manager.Load(StreamOf(good));
    const CBaseException error = CatchFramework([&] {
        // The first two components have already taken "u" and "c" when the third refuses, so the
        // load has to put old values back and not merely stop.
        manager.Load(StreamOf(CurrentStream({"u", "c", "bad"}, 2, 1, Bytes().U32(1).Str("k").U16(3).U32(1).data)));
    });
    // The component's own error code reaches the caller instead of the 522 of a damaged stream.
    EXPECT_EQ(526, error.GetErrorCode());
    EXPECT_EQ((std::vector<std::wstring>{L"t", L"b", L"d"}), Values());
    EXPECT_EQ(1, adapter.dataSetState);
    EXPECT_FALSE(adapter.modified);
    EXPECT_EQ(0u, manager.GetRepository().GetCount());
    EXPECT_EQ(good, Saved());
}

TEST_F(PersistenceTest, APartThatCannotTakeItsValueBackLeavesTheOthersRestored)
{
    const std::string good = CurrentStream({"t", "b", "d"}, 1, 0, Bytes().U32(0).data);
    manager.Load(StreamOf(good));
    // A bus information without address writes an empty address, which does not read back.
    CSlaveAddressInfo bus;
    // Registered after the good load, so it is the fourth component and takes the fourth text of
    // the refused stream.
    manager.AddComponent(&bus);
    const std::string refused =
        CurrentStream({"u", "c", "e", "<BusInformation><SlaveAddress slaveAddress='-1'/></BusInformation>"}, 2, 1,
                      Bytes().U32(1).Str("k").U16(3).U32(1).data);
    CapturingLogger logger;
    // The test fixes no particular code, just that the load fails.
    EXPECT_NE(0, CatchFramework([&] { manager.Load(StreamOf(refused)); }).GetErrorCode());
    EXPECT_EQ((std::vector<std::wstring>{L"t", L"b", L"d"}), Values());
    EXPECT_EQ(1, adapter.dataSetState);
    EXPECT_FALSE(adapter.modified);
    EXPECT_EQ(0u, manager.GetRepository().GetCount());
    // The bus information was never published, so the held copy still contains three texts.
    EXPECT_EQ(good, Saved());
    EXPECT_FALSE(logger.Errors().empty()) << "the part that kept the refused value is logged";
}

TEST_F(PersistenceTest, RefusedDeviceTypeAndZombie)
{
    // A complete and readable version 4 stream without components; the name OTHER is the one thing
    // wrong with it.
    const std::string other = Bytes().Str(kMarker).U32(4).U32(0).Str(kOtherDeviceType).U32(0).U32(0).U32(0).data;
    const CBaseException refused = CatchFramework([&] { manager.Load(StreamOf(other)); });
    EXPECT_EQ(575, refused.GetErrorCode());
    // Event 2, which a successful load sends first, is missing here, while 3 is still sent.
    EXPECT_EQ((std::vector<LONG>{3}), callback.events);
    EXPECT_TRUE(adapter.IsDeviceTypeEmpty());

    // The stream below would load in another state, so the error comes from the zombie state
    // alone.
    status.state = DtmStateZombie;
    const CBaseException zombie =
        CatchFramework([&] { manager.Load(StreamOf(CurrentStream({}, 0, 0, Bytes().U32(0).data))); });
    EXPECT_EQ(525, zombie.GetErrorCode());
    EXPECT_EQ(L"Reload in state Zombie not allowed!", zombie.GetMessage().wstr());
    EXPECT_EQ(0, callback.deviceTypeSet);
}

TEST_F(PersistenceTest, FailedSaveLeavesTheFrameStreamAsItWas)
{
    GiveDeviceType();
    ASSERT_TRUE(manager.LockDataSet());
    manager.Publish(true, true);
    // The data set is dirty, so this unlock stays pending, and the failed save must not complete
    // it.
    manager.UnlockDataSet();
    CComPtr<IStream> target = StreamOf("previous content of the frame");
    platform::MemoryStreamFaults faults;
    // The old content of 29 bytes fits within 40, but the marker string alone needs 76, so the
    // write is bound to fail part-way.
    faults.sizeLimit = 40;
    ASSERT_EQ(S_OK, platform::SetMemoryStreamFaults(target, faults));

    CapturingLogger logger;
    // Failing event handlers must not hide the write error: the caller still gets 522 and not the
    // runtime_error.
    callback.throwOnEvent = true;
    const CBaseException error = CatchFramework([&] { manager.Save(target, true); });
    EXPECT_EQ(522, error.GetErrorCode());
    EXPECT_EQ("previous content of the frame", platform::GetMemoryStreamBytes(target));
    // With the dirty flag and the pending unlock kept, the frame can try the save again.
    EXPECT_TRUE(manager.IsDirty());
    EXPECT_EQ(0, notification.parameterChanged);
    EXPECT_EQ(0, container.unlocks);
    // The export events failed and were logged; the end event was still sent.
    EXPECT_EQ((std::vector<LONG>{4, 5}), callback.events);
    // One entry for each of the two failed events; the write error itself is thrown, not logged.
    EXPECT_EQ(2u, logger.Errors().size());
}

TEST_F(PersistenceTest, SaveBeforeAnyPublishWritesNothing)
{
    // A save hands out the last published bytes, and there are none yet, although the adapter is
    // dirty from the start.
    EXPECT_EQ("", Saved());
    EXPECT_EQ(0u, manager.GetSize());
}
