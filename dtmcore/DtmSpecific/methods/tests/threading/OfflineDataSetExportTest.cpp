// The export of the offline data set run as the online control starts it, against the simulated
// transmitter, the summary page answered by the fake control.
#include "dtmcore/DtmSpecific/methods/OfflineDataSetExport.h"

#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/Parameters.h"
#include "dtmcore/DtmSpecific/methods/OfflineDataSetFile.h"
#include "dtmcore/DtmSpecific/methods/tests/threading/MethodFrameFixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace methods_test {
namespace {

constexpr LONG kExport = 20102;
constexpr LONG kLongTag = 501;
constexpr LONG kFactoryAccess = 80001;

// Runs the export with a file path and reads its outcome from three places: the requests the
// transmitter got, the notifications to the online control and the file in a folder of the test's
// own.
class OfflineDataSetExport : public DeviceMethods {
protected:
    OfflineDataSetExport()
    {
        // Texts with words of their own replace the bare keys, so that a test can tell the
        // outcomes apart and find the path or a code where %s stands. The option "OK" is the
        // button that the script presses.
        static const wchar_t* const texts[][2] = {
            {L"COMMUNICATION_SUMMARY_OPTIONS", L"OK"},
            {L"COMMUNICATION_SUMMARY_TITLE", L"Codes:"},
            {L"COMMUNICATION_SUMMARY_ENTRY", L"[%s|%s]"},
            {L"EXPORT_COMM_SUMMARY_NO_RESPONSE_CODES", L"No codes"},
            {L"EXPORT_SUCCESS", L"Saved %s"},
            {L"EXPORT_DATA_SET_INTO_FILE_FAILED_SAVE", L"Not saved"},
            {L"EXPORT_DATA_SET_INTO_FILE_FAILED_UNKNOWN", L"Export failed"},
        };
        for (const auto& text : texts)
            GetLanguageSupport().AddText(_bstr_t(text[0]), _bstr_t(text[1]));
        // Process id and test name keep tests that run at the same time apart. The folder is
        // emptied first, because an earlier process with the same id may have left files there.
        m_folder =
            std::filesystem::temp_directory_path() / ("zelk-export-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    ~OfflineDataSetExport() override { std::filesystem::remove_all(m_folder); }

    std::wstring PathOf(const std::string& name) const { return (m_folder / name).wstring(); }

    // A new script whose only waiting page is the summary, answered by its button or cancelled.
    void Script(bool cancelSummary = false)
    {
        m_script = std::make_unique<CMethodPageScript>(*m_answering);
        // The step is tied to the view of the summary, so the answer or the cancel goes to that
        // page and to no other.
        m_script->Expect(cancelSummary ? PageStep::Cancel(L"").InView(L"1005110")
                                       : PageStep::Answer(L"", L"OK").InView(L"1005110"));
        m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
    }
    void Export(const std::wstring& path, bool cancelSummary = false)
    {
        Script(cancelSummary);
        auto* method = dynamic_cast<IFilePathMethod*>(m_operations->GetMethod(kExport));
        ASSERT_NE(method, nullptr);
        // The method is started by name, which leaves no room for an argument, so the path must be
        // set on the method object before the run.
        method->SetFilePath(_bstr_t(path.c_str()));
        // Cleared before the start, so that the notifications read afterwards come from this run
        // alone.
        m_recorder->Clear();
        RunMethod(kExport);
    }

    IParameters& Parameters() { return *m_core.Model().GetParameters(); }
    IVirtualMemory& Offline() { return *Parameters().GetDataSet(DATA_SET_OFFLINE); }
    // Both buffers of the offline data set, as hexadecimal text.
    std::wstring OfflineBytes()
    {
        // Both buffers are read under one lock, so the text shows a single state. Comparing it
        // before and after a run also catches a change in the edit buffer alone.
        CAutoLock lock(Parameters().GetLock());
        return Offline().GetBuffer(false)->ToHexString().wstr() + L"/" +
               Offline().GetBuffer(true)->ToHexString().wstr();
    }
    // The export's notifications to the online control (146 to 150), as "code:text".
    std::vector<std::wstring> ExportNotifications() const
    {
        std::vector<std::wstring> found;
        for (const std::wstring& notification : m_recorder->Notifications()) {
            const int code = std::stoi(notification.substr(0, notification.find(L':')));
            // The tests see 146 with the progress, 147 at the start, 148 with the saved path and
            // 150 with a failure. Codes outside the range belong to other notifications and are
            // left out.
            if (code >= 146 && code <= 150)
                found.push_back(notification);
        }
        return found;
    }
    std::vector<std::wstring> Progress() const
    {
        std::vector<std::wstring> progress;
        for (const std::wstring& notification : ExportNotifications())
            if (notification.rfind(L"146:", 0) == 0)
                progress.push_back(notification.substr(4));
        return progress;
    }
    std::wstring LastNotification() const
    {
        const std::vector<std::wstring> all = ExportNotifications();
        return all.empty() ? L"" : all.back();
    }
    // The text of the summary entry as the page showed it.
    std::wstring SummaryPage() const
    {
        // The page is known by the control that holds the summary text. A run that ended before
        // its summary gives an empty text.
        for (const std::wstring& page : m_script->Pages())
            if (page.find(L"FdtStaticEditControl") != std::wstring::npos)
                return page;
        return L"";
    }
    static std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The commands in the order the export must send them: nine at the start, the further table
    // transactions, then twenty more. With no further transaction that makes 29.
    static std::vector<int> ExpectedCommands(int tableTransactions)
    {
        std::vector<int> commands{50, 54, 54, 54, 520, 523, 523, 180, 183};
        for (int i = 0; i < tableTransactions; ++i)
            commands.push_back(183);
        for (int command : {190, 130, 140, 150, 151, 152, 156, 165, 172, 0, 9, 7, 14, 15, 12, 13, 16, 20, 90, 95})
            commands.push_back(command);
        return commands;
    }

    std::filesystem::path m_folder;
};

TEST_F(OfflineDataSetExport, ThePointCountDecidesTheTableTransactionsAndTheProgressEndsAtOneHundred)
{
    struct Case {
        BYTE points;
        int tableTransactions;
    };
    // The first command 183 covers up to 8 points, and each further 8, begun or full, adds one: 9
    // and 16 points need one more, 17 needs two and 25 needs three. No points at all still leaves
    // the first one.
    for (const Case& c : std::vector<Case>{{0, 0}, {8, 0}, {9, 1}, {16, 1}, {17, 2}, {24, 2}, {25, 3}}) {
        SCOPED_TRACE(static_cast<int>(c.points));
        m_image.SetField("points_to_use", {c.points});
        const std::wstring path = PathOf("set" + std::to_string(c.points) + ".xml");
        Export(path);

        const std::vector<int> expected = ExpectedCommands(c.tableTransactions);
        EXPECT_EQ(Commands(), expected);
        EXPECT_EQ(Sent(54), (std::vector<std::wstring>{L"01", L"02", L"03"}));
        const std::vector<std::wstring> progress = Progress();
        // Each command reports its progress once. The share is a whole number, so 29 commands
        // start with 100 / 29 = 3, and the last one must still report exactly 100.
        ASSERT_EQ(progress.size(), expected.size());
        EXPECT_EQ(progress.back(), L"100");
        EXPECT_EQ(progress.front(), std::to_wstring(100 / expected.size()));
        const std::vector<std::wstring> all = ExportNotifications();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.front(), L"147:");
        EXPECT_EQ(all.back(), L"148:Saved " + path);
        // The online data set must be the active one after the run, however the run ended; the
        // failing runs below check the same.
        EXPECT_EQ(Parameters().GetActiveDataSetId(), DATA_SET_ONLINE);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
}

TEST_F(OfflineDataSetExport, TheFileHoldsTheDeviceAnswersWithSecretsBlankAndTheOfflineDataSetIsUnchanged)
{
    m_image.SetField("long_tag", simhart::FromHex(L"4558504F525445442D5441470000000000000000000000000000000000000000"));
    {
        CAutoLock lock(Parameters().GetLock());
        // A value other than 0 is set on purpose: the 0 found in the file further down then shows
        // that the export blanked it, and the unchanged bytes show that it did so in the file
        // only.
        Offline().GetPrimitiveParameter(kFactoryAccess)->GetValueWrapper()->SetUInt8(2);
    }
    const std::wstring before = OfflineBytes();
    const std::wstring path = PathOf("set.xml");
    Export(path);
    EXPECT_EQ(OfflineBytes(), before);
    ASSERT_EQ(LastNotification(), L"148:Saved " + path);
    EXPECT_NE(SummaryPage().find(L"No codes"), std::wstring::npos) << SummaryPage();

    // The file's bytes, taken into the offline data set, read as the device answered.
    COfflineDataSetFile file;
    CBaseException failure;
    CBinaryBuffer bytes;
    ASSERT_EQ(file.Read(_bstr_t(path.c_str()), Offline().GetBuffer(false)->GetSize(), bytes, failure),
              COfflineDataSetFile::ReadOutcome::Loaded);
    const CValueWrapper* access = Offline().GetPrimitiveParameter(kFactoryAccess)->GetValueWrapper();
    // The bytes read have the layout of the data set's buffer, so the position of the parameter's
    // value serves as the index.
    EXPECT_EQ(bytes.GetData()[access->GetPosition()], 0);
    CAutoLock lock(Parameters().GetLock());
    // The parameter decodes the tag from the edit buffer, so the file's bytes are put there. This
    // overwrites the offline data set and must come after the check that the export left it
    // unchanged.
    std::copy_n(bytes.GetData(), bytes.GetSize(), Offline().GetBuffer(true)->GetData());
    EXPECT_EQ(std::wstring(Offline().GetPrimitiveParameter(kLongTag)->GetEngineeringValue().wstr()), L"EXPORTED-TAG");
}

TEST_F(OfflineDataSetExport, TheSummaryListsTheCodesOfTheLastRunOnly)
{
    // Code 8 does not end the run: the summary still comes and lists it. The second export is
    // answered normally, so a code on its page could only be left over from the first.
    m_image.InjectResponse(156, 8);
    Export(PathOf("first.xml"));
    const std::wstring first = SummaryPage();
    EXPECT_NE(first.find(L"Codes:["), std::wstring::npos) << first;
    EXPECT_EQ(first.find(L"No codes"), std::wstring::npos) << first;

    Export(PathOf("second.xml"));
    EXPECT_NE(SummaryPage().find(L"No codes"), std::wstring::npos) << SummaryPage();
    EXPECT_EQ(SummaryPage().find(L"Codes:["), std::wstring::npos) << SummaryPage();
}

TEST_F(OfflineDataSetExport, AFileThatCannotBeSavedIsReportedAndAnExistingFileStaysAsItWas)
{
    const std::wstring before = OfflineBytes();
    // The folder in the path does not exist, and the export must report that without creating it.
    Export(PathOf("missing/set.xml"));
    EXPECT_EQ(LastNotification(), L"150:Not saved");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "missing"));

    {
        std::ofstream(m_folder / "set.xml") << "old content";
    }
    // The file is written beside the old one first; a folder in that place makes the save fail.
    std::filesystem::create_directory(m_folder / ("set.xml.tmp" + std::to_string(getpid())));
    Export(PathOf("set.xml"));
    EXPECT_EQ(LastNotification(), L"150:Not saved");
    EXPECT_EQ(ReadFile(m_folder / "set.xml"), "old content");
    // A failed save must not have been reported as saved at any point of the run, not just at its
    // end.
    for (const std::wstring& notification : ExportNotifications())
        EXPECT_EQ(notification.rfind(L"148:", 0), std::wstring::npos) << notification;
    EXPECT_EQ(OfflineBytes(), before);
    EXPECT_EQ(Parameters().GetActiveDataSetId(), DATA_SET_ONLINE);
}

TEST_F(OfflineDataSetExport, ACancelOrALostDeviceEndsWithoutFileAndTheOfflineDataSetAsItWas)
{
    const std::wstring before = OfflineBytes();
    // The summary comes before the file is written, so a cancel there must leave no file behind.
    Export(PathOf("cancelled.xml"), true);
    EXPECT_EQ(LastNotification(), L"150:Export failed");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "cancelled.xml"));
    EXPECT_EQ(OfflineBytes(), before);
    EXPECT_EQ(Parameters().GetActiveDataSetId(), DATA_SET_ONLINE);

    // Code 16 aborts the send under the default masks: the run ends before the summary.
    m_image.InjectResponse(130, 16, 0, 10);
    // This script expects no page. Export would add a step for the summary, which this run never
    // reaches, so its other steps are repeated here.
    m_script = std::make_unique<CMethodPageScript>(*m_answering);
    m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
    auto* method = dynamic_cast<IFilePathMethod*>(m_operations->GetMethod(kExport));
    ASSERT_NE(method, nullptr);
    method->SetFilePath(_bstr_t(PathOf("aborted.xml").c_str()));
    m_recorder->Clear();
    RunMethod(kExport);
    EXPECT_EQ(LastNotification(), L"150:Export failed");
    // Command 130 is the last one sent: the export stops there and does not go on to 140 and the
    // readings after it.
    EXPECT_EQ(Commands().back(), 130);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "aborted.xml"));
    EXPECT_EQ(OfflineBytes(), before);
    EXPECT_EQ(Parameters().GetActiveDataSetId(), DATA_SET_ONLINE);
}

} // namespace
} // namespace methods_test
