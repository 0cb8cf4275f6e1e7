// The import of an offline data set file run as the online control starts it, against the
// simulated transmitter, its pages answered by the fake control.
#include "dtmcore/DtmSpecific/methods/OfflineDataSetImport.h"

#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/Parameters.h"
#include "dtmcore/DtmSpecific/methods/OfflineDataSetFile.h"
#include "dtmcore/DtmSpecific/methods/tests/threading/MethodFrameFixture.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>

namespace methods_test {
namespace {

// Runs the import method on an offline data set file and checks what reaches the simulated device,
// what the control is notified of and what the offline data set holds afterwards. A test first
// builds a file: one real export supplies the bytes, edits are made to them in the offline data
// set, and the result is written with a matching checksum. Import then installs the scripted page
// answers, hands over the path and runs the method. The checks read the commands sent, the
// notifications recorded and the pages shown. The file has to be built before the script is
// installed, because the export runs with a script of its own.
constexpr LONG kImport = 20101;
constexpr LONG kExport = 20102;
constexpr LONG kLongTag = 501;
constexpr LONG kPointsInUse = 303;
constexpr LONG kSerialNumber = 417;
constexpr LONG kPassword = 420;
constexpr LONG kScaleOutLowVolume = 430;
constexpr LONG kWriteProtect = 471;
constexpr LONG kFactoryAccess = 80001;
// DeviceFile writes this number into the file unless told otherwise. An import of such a file
// meets no serial number question, so it has to equal the number the simulated device reports.
constexpr const wchar_t* kDeviceSerial = L"PT001234567";
// The constructor gives the device the same four characters as bytes, 31 32 33 34. The two must
// change together.
constexpr const wchar_t* kPin = L"1234";

// Twenty fixed commands come first, then 181, 181, 182, one 184 for each point, and a closing 181.
// The length is therefore 24 + points, for example 27 for 3 points, and the progress check relies
// on that sum.
std::vector<int> ExpectedWrites(int points)
{
    std::vector<int> commands{51, 17, 18, 19, 22, 521, 44, 49, 59, 35, 34, 200, 166, 191, 192, 193, 141, 174, 175, 176};
    commands.insert(commands.end(), {181, 181, 182});
    commands.insert(commands.end(), static_cast<std::size_t>(points), 184);
    commands.push_back(181);
    return commands;
}

// GoogleTest builds a new object for each test, so the folder, the cached export and the added
// texts are set up afresh every time.
class OfflineDataSetImport : public DeviceMethods {
protected:
    OfflineDataSetImport()
    {
        // The option texts become the button labels that the page steps answer with, so
        // "Cancel;Continue" must go on matching GoOn and Decline. The %s places let a test look
        // for the values filled in.
        static const wchar_t* const texts[][2] = {
            {L"COMMUNICATION_SUMMARY_OPTIONS", L"OK"},
            {L"COMMUNICATION_SUMMARY_ENTRY", L"[%s|%s]"},
            {L"EXPORT_SUCCESS", L"Saved %s"},
            {L"IMPORT_CONTINUE_CANCEL_OPTIONS", L"Cancel;Continue"},
            {L"IMPORT_FAILED_CLOSE_OPTION", L"Close"},
            {L"SERIAL_NUMBER_MISMATCH_MESSAGE_IMPORT", L"file %s device %s"},
            {L"IMPORT_DATA_SET_INTO_DTM_FAILED_INVALID_VALUE", L"IMPORT_DATA_SET_INTO_DTM_FAILED_INVALID_VALUE %s"},
        };
        for (const auto& text : texts)
            GetLanguageSupport().AddText(_bstr_t(text[0]), _bstr_t(text[1]));
        // These keys are given themselves as text, so a test can find a page by its key whatever
        // the wording of a language would be.
        for (const wchar_t* key :
             {L"IMPORT_COMM_SUMMARY_NO_RESPONSE_CODES", L"IMPORT_CONTINUE_CANCEL_TEXT",
              L"IMPORT_DATA_SET_INTO_DTM_FAILED_CORRUPTED", L"IMPORT_DATA_SET_INTO_DTM_FAILED_DATA_CORRUPT",
              L"IMPORT_DATA_SET_INTO_DTM_FAILED_UNKNOWN", L"IMPORT_DATA_SET_INTO_DTM_FAILED_WRONG_VERSION",
              L"IMPORT_DATA_WRITTEN_SUCCESS", L"IMPORT_DEACTIVATE_WRITE_PROTECT", L"IMPORT_FAILED_UNKNOWN",
              L"IMPORT_WRITE_PROTECT_NOT_RESTORED", L"SERIAL_NUMBER_MISMATCH_QUESTION_IMPORT"})
            GetLanguageSupport().AddText(_bstr_t(key), _bstr_t(key));
        // The process id and the test name keep test processes that run side by side out of each
        // other's folder.
        m_folder =
            std::filesystem::temp_directory_path() / ("zelk-import-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so files left by an earlier run under the same name
        // are removed first.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        m_image.SetField("password", simhart::FromHex(L"31323334"));
    }
    ~OfflineDataSetImport() override { std::filesystem::remove_all(m_folder); }

    IParameters& Parameters() { return *m_core.Model().GetParameters(); }
    IVirtualMemory& Offline() { return *Parameters().GetDataSet(DATA_SET_OFFLINE); }
    // Both buffers and the modified flag of the offline data set.
    std::wstring OfflineState()
    {
        CAutoLock lock(Parameters().GetLock());
        return Offline().GetBuffer(false)->ToHexString().wstr() + L"/" +
               Offline().GetBuffer(true)->ToHexString().wstr() + L"/" +
               std::to_wstring(Offline().GetBufferAdministration()->IsModified());
    }
    std::wstring OfflineValue(LONG id)
    {
        CAutoLock lock(Parameters().GetLock());
        return Offline().GetPrimitiveParameter(id)->GetEngineeringValue().wstr();
    }

    // The device's configuration as the export writes it into a file, as hexadecimal text.
    std::wstring ExportedBytes()
    {
        // The export runs once per test. Later files start from the same bytes even if an import
        // has changed the device in between.
        if (!m_exported.empty())
            return m_exported;
        Script({PageStep::Answer(L"", L"OK").InView(L"1005110")});
        auto* method = dynamic_cast<IFilePathMethod*>(m_operations->GetMethod(kExport));
        EXPECT_NE(method, nullptr);
        const std::filesystem::path path = m_folder / "exported.xml";
        method->SetFilePath(_bstr_t(path.wstring().c_str()));
        RunMethod(kExport);
        COfflineDataSetFile file;
        CBaseException failure;
        CBinaryBuffer bytes;
        CAutoLock lock(Parameters().GetLock());
        // The reader is given the size of the main buffer as the expected length, and anything but
        // Loaded fails the test here rather than later in the import.
        EXPECT_EQ(file.Read(_bstr_t(path.wstring().c_str()), Offline().GetBuffer(false)->GetSize(), bytes, failure),
                  COfflineDataSetFile::ReadOutcome::Loaded);
        m_exported = bytes.ToHexString().wstr();
        return m_exported;
    }
    // The exported bytes with the edits made in the offline data set, which is left as it was.
    std::wstring FileBytes(const std::function<void(IVirtualMemory&)>& edit)
    {
        const std::wstring exported = ExportedBytes();
        CAutoLock lock(Parameters().GetLock());
        // Copies of both buffers and the flag are taken before the exported bytes go in, since the
        // edits work directly on the live data set. The lock is held until all three are put back,
        // so no other holder of the lock sees the borrowed contents.
        const CBinaryBuffer main(*Offline().GetBuffer(false));
        const CBinaryBuffer current(*Offline().GetBuffer(true));
        const bool modified = Offline().GetBufferAdministration()->IsModified();
        CBinaryBuffer bytes;
        bytes.FromHexString(_bstr_t(exported.c_str()), false);
        Offline().GetBuffer(true)->Assign(bytes);
        edit(Offline());
        const std::wstring edited = Offline().GetBuffer(true)->ToHexString().wstr();
        Offline().GetBuffer(false)->Assign(main);
        Offline().GetBuffer(true)->Assign(current);
        // The flag is cleared only if it was clear at the start. A data set that was already
        // modified has to stay so, or OfflineState would differ before the import even begins.
        if (!modified)
            Offline().GetBufferAdministration()->ClearModified();
        return edited;
    }
    // ASSERT_TRUE leaves only this helper. After a refused text the caller carries on, with the
    // test already marked as failed.
    void SetText(IVirtualMemory& dataSet, LONG id, const std::wstring& text)
    {
        _bstr_t reason;
        ASSERT_TRUE(dataSet.GetPrimitiveParameter(id)->SetFromEngineeringValue(_bstr_t(text.c_str()), reason))
            << id << L" " << text << L": " << reason.wstr();
    }
    // A file as the export writes it, of the bytes given.
    std::wstring WriteFile(const std::string& name, const std::wstring& bytes)
    {
        COfflineDataSetFile file;
        const std::wstring text = L"<PeltoOfflineDataSet version=\"1\" dataBuffer=\"" + bytes + L"\" checksum=\"" +
                                  file.ComputeChecksum(_bstr_t(bytes.c_str())).wstr() + L"\"/>";
        const std::filesystem::path path = m_folder / name;
        std::ofstream(path, std::ios::binary) << _bstr_t(text.c_str()).utf8();
        return path.wstring();
    }
    // A file of the connected device (its serial number) with the long tag and point count given.
    std::wstring DeviceFile(BYTE points = 0, const std::wstring& serial = kDeviceSerial,
                            const std::function<void(IVirtualMemory&)>& more = {})
    {
        return WriteFile("set.xml", FileBytes([&](IVirtualMemory& dataSet) {
                             SetText(dataSet, kSerialNumber, serial);
                             SetText(dataSet, kLongTag, L"IMPORTED-TAG");
                             dataSet.GetPrimitiveParameter(kPointsInUse)->GetValueWrapper()->SetUInt8(points);
                             if (more)
                                 more(dataSet);
                         }));
    }

    // A new script with the steps given.
    void Script(const std::vector<PageStep>& steps)
    {
        m_script = std::make_unique<CMethodPageScript>(*m_answering);
        for (const PageStep& step : steps)
            m_script->Expect(step);
        m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
    }
    void Import(const std::wstring& path, const std::vector<PageStep>& steps)
    {
        Script(steps);
        auto* method = dynamic_cast<IFilePathMethod*>(m_operations->GetMethod(kImport));
        ASSERT_NE(method, nullptr);
        method->SetFilePath(_bstr_t(path.c_str()));
        // The recorder and the log are emptied after the file was built and just before the run,
        // so that the export's notifications and records are not counted as the import's.
        m_recorder->Clear();
        m_logger.Clear();
        RunMethod(kImport);
    }

    // The view id is part of each step: 1005111 is the question menu and 1005110 the summary. An
    // answer is thus tied to the kind of page it is meant for.
    static PageStep GoOn() { return PageStep::Answer(L"", L"Continue").InView(L"1005111"); }
    static PageStep Decline() { return PageStep::Answer(L"", L"Cancel").InView(L"1005111"); }
    static PageStep CancelQuestion() { return PageStep::Cancel(L"").InView(L"1005111"); }
    static PageStep Close() { return PageStep::Answer(L"", L"Close").InView(L"1005111"); }
    static PageStep Summary() { return PageStep::Answer(L"", L"OK").InView(L"1005110"); }
    static PageStep Password(const std::wstring& pin = kPin) { return Enter(kPassword, pin); }

    // The import's notifications to the online control (143 to 145 and 149), as "code:text".
    std::vector<std::wstring> ImportNotifications() const
    {
        std::vector<std::wstring> found;
        for (const std::wstring& notification : m_recorder->Notifications()) {
            // The code is the number before the colon, so "143:100" gives 143. A notification that
            // does not begin with a number would make stoi throw.
            const int code = std::stoi(notification.substr(0, notification.find(L':')));
            if ((code >= 143 && code <= 145) || code == 149)
                found.push_back(notification);
        }
        return found;
    }
    // The notifications without the progress.
    std::vector<std::wstring> Outcome() const
    {
        std::vector<std::wstring> outcome;
        for (const std::wstring& notification : ImportNotifications())
            if (notification.rfind(L"143:", 0) != 0)
                outcome.push_back(notification);
        return outcome;
    }
    // The order counts, because the lists are compared element by element. A failed run has 149
    // between 144 and an empty 145; a successful one has no 149 and carries its text in 145.
    static std::vector<std::wstring> Failed() { return {L"144:", L"149:", L"145:"}; }
    static std::vector<std::wstring> Succeeded() { return {L"144:", L"145:IMPORT_DATA_WRITTEN_SUCCESS"}; }

    // The commands of the write sequence that reached the device.
    std::vector<int> Writes() const
    {
        // The list for 32 points is used because the list for 0 points contains no 184, and stray
        // point writes would then be filtered out unnoticed. Commands 15 and 161 are not in it, so
        // the closing read and the protection switching do not appear among the writes.
        const std::vector<int> all = ExpectedWrites(32);
        std::vector<int> writes;
        for (int command : Commands())
            if (std::find(all.begin(), all.end(), command) != all.end())
                writes.push_back(command);
        return writes;
    }
    // The texts of the question menu's message on the pages shown, in order.
    std::vector<std::wstring> MenuPages() const
    {
        std::vector<std::wstring> pages;
        for (const std::wstring& page : m_script->Pages())
            if (ReadMethodPage(page).viewId == L"1005111" || ReadMethodPage(page).viewId == L"1005110")
                pages.push_back(page);
        return pages;
    }
    // Only question and summary pages are searched. Text on a password or status page is not found
    // here.
    bool PageShows(const std::wstring& text) const
    {
        for (const std::wstring& page : MenuPages())
            if (page.find(text) != std::wstring::npos)
                return true;
        return false;
    }
    // Whether any log record or notification holds the text.
    bool Leaked(const std::wstring& text) const
    {
        for (const auto& record : m_logger.Records())
            if ((record.location + record.message + record.details + record.source).find(text) != std::wstring::npos)
                return true;
        for (const std::wstring& notification : m_recorder->Notifications())
            if (notification.find(text) != std::wstring::npos)
                return true;
        return false;
    }

    std::filesystem::path m_folder;
    // Empty means that no export has run yet in this test; ExportedBytes fills it at its first
    // call.
    std::wstring m_exported;
};

TEST_F(OfflineDataSetImport, AFileOfTheSameDeviceSendsTheWriteSequenceAndKeepsTheFileValues)
{
    // The three counts cover a sequence without any 184, a short one and a long one.
    for (BYTE points : {BYTE{0}, BYTE{3}, BYTE{32}}) {
        SCOPED_TRACE(static_cast<int>(points));
        const std::wstring path = DeviceFile(points);
        Import(path, {GoOn(), Summary()});

        EXPECT_EQ(Outcome(), Succeeded());
        EXPECT_EQ(Writes(), ExpectedWrites(points));
        std::vector<std::wstring> progress;
        for (const std::wstring& notification : ImportNotifications())
            if (notification.rfind(L"143:", 0) == 0)
                progress.push_back(notification.substr(4));
        // One progress notification belongs to each command of the sequence: 24 for no points, 27
        // for 3 and 56 for 32, with the last at 100.
        ASSERT_EQ(progress.size(), 24u + points);
        EXPECT_EQ(progress.back(), L"100");
        EXPECT_EQ(MenuPages().size(), 2u) << "no serial number question";
        EXPECT_TRUE(PageShows(L"IMPORT_COMM_SUMMARY_NO_RESPONSE_CODES"));
        // The three 181 commands carry 03, 02 and 01 in this order. The first two precede command
        // 182 and the third follows the points.
        EXPECT_EQ(Sent(181), (std::vector<std::wstring>{L"03", L"02", L"01"}));
        const std::vector<std::wstring> points184 = Sent(184);
        ASSERT_EQ(points184.size(), points);
        for (BYTE point = 0; point < points; ++point)
            EXPECT_EQ(points184[point].substr(0, 4), simhart::ToHex({point, 1}));
        // The device stores the tag in its own form, so the test looks only at the first character
        // of IMPORTED-TAG.
        EXPECT_EQ(m_image.Field("long_tag").front(), 'I');
        EXPECT_EQ(OfflineValue(kLongTag), L"IMPORTED-TAG");
        EXPECT_EQ(Commands().back(), 15) << "the online data set learns the device's state last";
        EXPECT_EQ(Parameters().GetActiveDataSetId(), DATA_SET_ONLINE);
        EXPECT_TRUE(Sent(161).empty()) << "the device is not write-protected";
    }
}

// This test starts the run through the edit session call instead of Import, so it has to clear the
// recorder and the requests itself, after the export that built the file.
TEST_F(OfflineDataSetImport, TheOnlineControlStartsTheImportWithThePathOfItsOpenDialog)
{
    const std::wstring path = DeviceFile();
    Script({GoOn(), Summary()});
    m_recorder->Clear();
    m_device.ClearRequests();
    VARIANT_BOOL accepted = VARIANT_FALSE;
    ASSERT_EQ(m_frame.Run([&] { return m_core._ManageEditSession(0, 29, _bstr_t(path.c_str()), &accepted); }), S_OK);
    EXPECT_EQ(accepted, VARIANT_TRUE);
    // The call reports only that the import was accepted. The script ends with the answer to the
    // summary, while the worker may still have to send its last notifications, so the test waits
    // for both before it looks at the outcome.
    ASSERT_TRUE(m_script->WaitForEnd(std::chrono::seconds(90))) << m_script->Report();
    ASSERT_TRUE(WorkerIdle());
    EXPECT_EQ(Outcome(), Succeeded());
    EXPECT_EQ(Writes(), ExpectedWrites(0));
}

TEST_F(OfflineDataSetImport, ResponseCodesAreListedAndDoNotStopTheWrite)
{
    // The device answers command 17 with response code 5. The sequence must still go to its end,
    // and the code appears only in the summary.
    m_image.InjectResponse(17, 5);
    Import(DeviceFile(), {GoOn(), Summary()});
    EXPECT_EQ(Outcome(), Succeeded());
    EXPECT_EQ(Writes(), ExpectedWrites(0));
    EXPECT_FALSE(PageShows(L"IMPORT_COMM_SUMMARY_NO_RESPONSE_CODES"));
    EXPECT_TRUE(PageShows(L"[")) << "the entry of command 17";
    const auto& outcomes = dynamic_cast<CMethod_import_dummy*>(m_operations->GetMethod(kImport))->GetOutcomes();
    ASSERT_EQ(outcomes.size(), 24u);
    // The outcomes stand in the order of the sequence, 24 of them without points. Index 1 is its
    // second command, 17.
    EXPECT_EQ(outcomes[1].command, 17);
    EXPECT_EQ(outcomes[1].code, 5);
}

TEST_F(OfflineDataSetImport, AnotherSerialNumberShowsBothNumbersAndADeclineLeavesEverythingAsItWas)
{
    const std::wstring path = DeviceFile(0, L"PT009999999");
    const std::wstring before = OfflineState();
    // The first question is the general one and the second names the two serial numbers. Declining
    // there must leave the device unwritten.
    Import(path, {GoOn(), Decline()});
    EXPECT_TRUE(PageShows(L"file PT009999999 device PT001234567")) << m_script->Report();
    EXPECT_EQ(Outcome(), Failed());
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(OfflineState(), before);

    // Going on writes the file into the other device.
    Import(path, {GoOn(), GoOn(), Summary()});
    EXPECT_EQ(Outcome(), Succeeded());
    EXPECT_EQ(Writes(), ExpectedWrites(0));
}

TEST_F(OfflineDataSetImport, SerialNumbersThatDifferOnlyInCaseAreEqual)
{
    m_image.SetField("serial_number", simhart::FromHex(L"7074303031323334353637")); // "pt001234567"
    Import(DeviceFile(), {GoOn(), Summary()});
    EXPECT_EQ(Outcome(), Succeeded());
    EXPECT_EQ(MenuPages().size(), 2u);
}

// The device is write-protected, so the password page belongs to the path and can be cancelled
// too. Only the last case gets as far as writing; its cancelled summary still counts as a failed
// run, and the offline data set returns to its earlier state.
TEST_F(OfflineDataSetImport, ADeclineOrACancelOnAnyPageEndsWith149And145AndTheOfflineDataSetAsItWas)
{
    m_image.SetField("write_protect", {1});
    struct Case {
        const char* name;
        std::wstring serial;
        std::vector<PageStep> steps;
        bool written;
    };
    const std::vector<Case> cases{
        {"question declined", kDeviceSerial, {Decline()}, false},
        {"question cancelled", kDeviceSerial, {CancelQuestion()}, false},
        {"mismatch cancelled", L"PT009999999", {GoOn(), CancelQuestion()}, false},
        {"password cancelled", kDeviceSerial, {GoOn(), Cancel()}, false},
        {"status page of a refused password cancelled", kDeviceSerial, {GoOn(), Password(L"9999"), Cancel()}, false},
        {"failure page cancelled", kDeviceSerial, {GoOn(), Password(L"9999"), Ok(), CancelQuestion()}, false},
        {"summary cancelled", kDeviceSerial, {GoOn(), Password(), PageStep::Cancel(L"").InView(L"1005110")}, true},
    };
    {
        CAutoLock lock(Parameters().GetLock());
        // With the flag set beforehand, the comparison also notices an import that puts the bytes
        // back but loses the flag.
        Offline().GetBufferAdministration()->MarkModified();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = DeviceFile(0, c.serial);
        const std::wstring before = OfflineState();
        Import(path, c.steps);
        EXPECT_EQ(Outcome(), Failed()) << m_script->Report();
        EXPECT_EQ(OfflineState(), before);
        EXPECT_EQ(Writes().empty(), !c.written);
        // This holds for the summary case as well, where the protection had been lifted for the
        // write and has to be on again.
        EXPECT_EQ(m_image.Field("write_protect"), simhart::FromHex(L"01"));
        EXPECT_EQ(Parameters().GetActiveDataSetId(), DATA_SET_ONLINE);
        EXPECT_EQ(Commands().back(), 15);
    }
}

TEST_F(OfflineDataSetImport, AProtectedDeviceIsWrittenWithTheTypedPasswordAndProtectedAgain)
{
    m_image.SetField("write_protect", {1});
    const std::wstring before = OfflineState();
    Import(DeviceFile(), {GoOn(), Password(), Summary()});
    EXPECT_EQ(Outcome(), Succeeded());
    // The first byte is the state wanted, 00 for off and 01 for on, followed by the password's
    // characters: "1234" is 31323334. The password typed once serves both commands.
    EXPECT_EQ(Sent(161), (std::vector<std::wstring>{L"0031323334", L"0131323334"}));
    EXPECT_EQ(Writes(), ExpectedWrites(0));
    EXPECT_EQ(m_image.Field("write_protect"), simhart::FromHex(L"01"));
    EXPECT_EQ(m_image.Field("long_tag").front(), 'I');
    EXPECT_NE(OfflineState(), before);
    // The typed password must not stay behind in its parameter once the run is over.
    EXPECT_EQ(Value(kPassword), L"");
    EXPECT_NE(Value(kWriteProtect).find(L"1"), std::wstring::npos) << "command 15 read the state back";
}

// The refusal is injected only when the summary is on show. Set earlier, it would hit the first
// command 161 and the write would never begin. The run still counts as successful, with one more
// page to close that tells the user about the protection.
TEST_F(OfflineDataSetImport, AProtectionThatCannotBeSwitchedOnAgainIsReportedAfterTheWrite)
{
    m_image.SetField("write_protect", {1});
    // The device refuses the second command 161, which would protect it again.
    Import(DeviceFile(),
           {GoOn(), Password(), Summary().Before([this](const MethodPageView&) { m_image.InjectResponse(161, 9); }),
            Close()});
    EXPECT_EQ(Outcome(), Succeeded()) << "the file was written";
    EXPECT_EQ(Sent(161).size(), 2u);
    EXPECT_TRUE(PageShows(L"IMPORT_WRITE_PROTECT_NOT_RESTORED")) << m_script->Report();
    EXPECT_FALSE(PageShows(L"IMPORT_FAILED_UNKNOWN"));
    EXPECT_EQ(m_image.Field("write_protect"), simhart::FromHex(L"00"));
    EXPECT_EQ(OfflineValue(kLongTag), L"IMPORTED-TAG");
    EXPECT_EQ(Value(kPassword), L"");
}

TEST_F(OfflineDataSetImport, AWrongPasswordIsRefusedByTheDeviceAndNothingIsWritten)
{
    m_image.SetField("write_protect", {1});
    const std::wstring before = OfflineState();
    Import(DeviceFile(), {GoOn(), Password(L"9999"), Ok(), Close()});
    EXPECT_EQ(Outcome(), Failed());
    // Just one command 161 is expected. The protection was never lifted, so there is nothing to
    // switch on again.
    EXPECT_EQ(Sent(161), (std::vector<std::wstring>{L"0039393939"}));
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(PageShows(L"IMPORT_FAILED_UNKNOWN"));
    EXPECT_EQ(m_image.Field("write_protect"), simhart::FromHex(L"01"));
    EXPECT_EQ(OfflineState(), before);
    EXPECT_EQ(Value(kPassword), L"");
}

TEST_F(OfflineDataSetImport, ADeviceLostMidWriteEndsWith149And145AndIsProtectedAgainWhenItAnswers)
{
    m_image.SetField("write_protect", {1});
    // A short exchange timeout keeps the test from waiting long for each unanswered command.
    m_device.SetExchangeTimeout(1);
    // Command 35 and everything after it go unanswered until the import gives up.
    m_device.TimeOut(100, 35);
    const std::wstring before = OfflineState();
    Import(DeviceFile(), {GoOn(), Password(), Close()});
    EXPECT_EQ(Outcome(), Failed()) << m_script->Report();
    EXPECT_TRUE(PageShows(L"IMPORT_FAILED_UNKNOWN"));
    EXPECT_FALSE(PageShows(L"IMPORT_WRITE_PROTECT_NOT_RESTORED"));
    // Command 35 is the last of the sequence to be sent; 34, which would come next, must not
    // follow a command that got no answer.
    EXPECT_EQ(Writes().back(), 35);
    EXPECT_EQ(m_image.Field("write_protect"), simhart::FromHex(L"01"));
    EXPECT_EQ(OfflineState(), before);
    m_device.TimeOut(0, 35);
}

// Two failure pages are expected, one for the protection and one for the failed import, hence the
// two Close steps.
TEST_F(OfflineDataSetImport, ADeviceGoneForGoodStillEndsTheRunAndTheUserIsToldItStaysWritable)
{
    m_image.SetField("write_protect", {1});
    m_device.SetExchangeTimeout(1);
    const std::wstring before = OfflineState();
    // After the protection is lifted the device answers nothing more, command 15 at the end included.
    Import(DeviceFile(),
           {GoOn(), Password().Before([this](const MethodPageView&) { m_device.TimeOut(10000); }), Close(), Close()});
    EXPECT_EQ(Outcome(), Failed()) << m_script->Report();
    EXPECT_TRUE(PageShows(L"IMPORT_WRITE_PROTECT_NOT_RESTORED"));
    EXPECT_TRUE(PageShows(L"IMPORT_FAILED_UNKNOWN"));
    EXPECT_EQ(OfflineState(), before);
    m_device.TimeOut(0);
}

// Each case changes one value in an otherwise acceptable file whose checksum is right, so the
// refusal must come from the check of the values. No question is asked, and a single page is
// closed.
TEST_F(OfflineDataSetImport, AFileThatTheDeviceMustNotTakeIsRefusedBeforeAnyWrite)
{
    struct Case {
        const char* name;
        std::function<void(IVirtualMemory&)> edit;
    };
    const std::vector<Case> cases{
        {"40 points",
         [](IVirtualMemory& dataSet) { dataSet.GetPrimitiveParameter(kPointsInUse)->GetValueWrapper()->SetUInt8(40); }},
        {"more points than the device has",
         [](IVirtualMemory& dataSet) {
             // 12 points lie below the 40 of the first case, but above the maximum of 10 that the
             // next line puts into the same file.
             dataSet.GetPrimitiveParameter(kPointsInUse)->GetValueWrapper()->SetUInt8(12);
             dataSet.GetPrimitiveParameter(300)->GetValueWrapper()->SetInt8(10);
         }},
        {"a value outside its limits",
         [](IVirtualMemory& dataSet) {
             dataSet.GetPrimitiveParameter(kScaleOutLowVolume)->GetValueWrapper()->SetFloat(3.0e7f);
         }},
        {"the factory access granted",
         [](IVirtualMemory& dataSet) {
             // A file must not bring factory access with it, so this value is refused like one
             // outside its limits.
             dataSet.GetPrimitiveParameter(kFactoryAccess)->GetValueWrapper()->SetUInt8(2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = DeviceFile(0, kDeviceSerial, c.edit);
        const std::wstring before = OfflineState();
        Import(path, {Close()});
        EXPECT_EQ(Outcome(), Failed()) << m_script->Report();
        EXPECT_EQ(MenuPages().size(), 1u);
        EXPECT_TRUE(PageShows(L"IMPORT_DATA_SET_INTO_DTM_FAILED_INVALID_VALUE")) << m_script->Report();
        EXPECT_EQ(Commands(), std::vector<int>{15}) << "nothing but the closing read";
        EXPECT_EQ(OfflineState(), before);
    }
}

TEST_F(OfflineDataSetImport, ADeviceThatTakesMoreThan127PointsTakesTheFilesPoints)
{
    // The maximum arrives as one byte: 200 (0xC8) and 128 (0x80) are no negative counts.
    for (BYTE maximum : {BYTE{0xC8}, BYTE{0x80}}) {
        SCOPED_TRACE(static_cast<int>(maximum));
        const std::wstring path = DeviceFile(3, kDeviceSerial, [maximum](IVirtualMemory& dataSet) {
            // The cast keeps the bits but changes the number: 0xC8 becomes -56 and 0x80 becomes
            // -128. Compared as signed, 3 points would exceed either maximum and the file would be
            // refused.
            dataSet.GetPrimitiveParameter(300)->GetValueWrapper()->SetInt8(static_cast<std::int8_t>(maximum));
        });
        Import(path, {GoOn(), Summary()});
        EXPECT_EQ(Outcome(), Succeeded()) << m_script->Report();
        EXPECT_EQ(Sent(184).size(), 3u);
    }
}

TEST_F(OfflineDataSetImport, AFileTheReaderRefusesShowsOnlyItsPage)
{
    COfflineDataSetFile file;
    std::wstring bytes;
    {
        CAutoLock lock(Parameters().GetLock());
        // The current buffer will do here, without an export, because none of these files gets
        // past the reader.
        bytes = Offline().GetBuffer(true)->ToHexString().wstr();
    }
    const std::wstring checksum = file.ComputeChecksum(_bstr_t(bytes.c_str())).wstr();
    auto document = [](const std::wstring& version, const std::wstring& data, const std::wstring& sum) {
        return L"<PeltoOfflineDataSet version=\"" + version + L"\" dataBuffer=\"" + data + L"\" checksum=\"" + sum +
               L"\"/>";
    };
    // One byte more than the buffer holds. Its checksum is computed anew in the case below, so the
    // length is the only thing wrong with that file.
    const std::wstring longer = bytes + L"00";
    struct Case {
        const char* name;
        std::wstring text;
        std::wstring page;
    };
    const std::vector<Case> cases{
        {"wrong checksum", document(L"1", bytes, L"1"), L"IMPORT_DATA_SET_INTO_DTM_FAILED_CORRUPTED"},
        {"version 2", document(L"2", bytes, checksum), L"IMPORT_DATA_SET_INTO_DTM_FAILED_WRONG_VERSION"},
        {"longer buffer", document(L"1", longer, file.ComputeChecksum(_bstr_t(longer.c_str())).wstr()),
         L"IMPORT_DATA_SET_INTO_DTM_FAILED_DATA_CORRUPT"},
        {"empty checksum", document(L"1", bytes, L""), L"IMPORT_DATA_SET_INTO_DTM_FAILED_UNKNOWN"},
        {"not XML", L"<PeltoOfflineDataSet", L"IMPORT_DATA_SET_INTO_DTM_FAILED_UNKNOWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = m_folder / "refused.xml";
        std::ofstream(path, std::ios::binary) << _bstr_t(c.text.c_str()).utf8();
        const std::wstring before = OfflineState();
        Import(path.wstring(), {Close()});
        EXPECT_EQ(Outcome(), Failed());
        ASSERT_EQ(MenuPages().size(), 1u) << m_script->Report();
        EXPECT_TRUE(PageShows(c.page)) << m_script->Report();
        EXPECT_EQ(Commands(), std::vector<int>{15});
        EXPECT_EQ(OfflineState(), before);
    }
}

// The password differs from the usual one because "1234" also occurs in the serial number
// PT001234567, which may rightly be logged. A search for it could then find the wrong text.
TEST_F(OfflineDataSetImport, ThePasswordReachesNoLogRecordTraceOrNotification)
{
    m_image.SetField("password", simhart::FromHex(L"51375A39")); // "Q7Z9"
    m_image.SetField("write_protect", {1});
    Import(DeviceFile(), {GoOn(), Password(L"Q7Z9"), Summary()});
    EXPECT_EQ(Outcome(), Succeeded());
    ASSERT_EQ(Sent(161).size(), 2u) << "the password travelled to the device";
    EXPECT_EQ(Sent(161)[0], L"0051375A39");
    // Without this check an empty log would let the searches below pass without proving anything.
    EXPECT_FALSE(m_logger.Records().empty()) << "the run was traced";
    EXPECT_FALSE(Leaked(L"Q7Z9"));
    EXPECT_FALSE(Leaked(L"51375A39"));
    // The hexadecimal form is searched in both cases of its letter, since the search is
    // case-sensitive.
    EXPECT_FALSE(Leaked(L"51375a39"));
}

// The places are filled in order whatever letter follows the percent sign: %d takes the file's
// number and the first %s the device's. The remaining places stay as they are, and the percent
// signs inside the file's number are not read as places again.
TEST_F(OfflineDataSetImport, TheMismatchFormatIsFilledAsPlainText)
{
    GetLanguageSupport().AddText(_bstr_t(L"SERIAL_NUMBER_MISMATCH_MESSAGE_IMPORT"), _bstr_t(L"%d %s %s %s %n"));
    Import(DeviceFile(0, L"%s%n%x"), {GoOn(), Decline()});
    EXPECT_TRUE(PageShows(L"%s%n%x PT001234567 %s %s %n")) << m_script->Report();
    EXPECT_EQ(Outcome(), Failed());
}

} // namespace
} // namespace methods_test
