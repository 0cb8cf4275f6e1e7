// The device data export and import of the online control through the test frame, on the real DTM
// and the simulated transmitter: the exported file holds the device's values, the status bar's
// progress bar follows the DTM's export, a changed value of the file reaches the device by the
// import, and a request the DTM refuses is told to the user and leaves nothing running.
#include "uiviews/tests/ViewsOverFrame.h"

#include "platform/com/Apartment.h"
#include "platform/com/Text.h"
#include "platform/controls/ButtonControl.h"
#include "platform/controls/FileDialogs.h"
#include "platform/controls/ProgressBar.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Synchronization.h"
#include "uiframework/shell/StatusArea.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <vector>

namespace viewstest {
namespace {

namespace fs = std::filesystem;

constexpr LONG kImportAction = 20101;
constexpr LONG kExportAction = 20102;
constexpr wchar_t kFrameOk[] = L"<FDT><FDTUserMessageAnswer resultMessage=\"buttonOk\"/></FDT>";
// The DTM's texts (English) of the results and refusals.
constexpr wchar_t kExported[] = L"The data set was exported into ";
constexpr wchar_t kImportHandedOver[] = L"has been started.";
constexpr wchar_t kImported[] = L"The values of the file were written into the device.";
constexpr wchar_t kExportRefused[] = L"The data set could not be read from the device; no file was written.";
constexpr wchar_t kImportRefused[] = L"The import failed.";

std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 0x0F];
    }
    return hex;
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The file's checksum as the file format defines it: a reflected 32-bit register over the
// characters of the buffer text, fed by decimal digits only.
std::string Checksum(const std::string& buffer)
{
    std::uint32_t table[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (i & (1u << bit))
                reversed |= 0x80u >> bit;
        table[i] = reversed << 24;
    }
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char c : buffer) {
        const std::uint32_t value = (c >= '0' && c <= '9') ? static_cast<std::uint32_t>(c - '0') : 0u;
        crc = (crc >> 8) ^ table[(crc ^ value) & 0xFFu];
    }
    return std::to_string(crc ^ 0xFFFFFFFFu);
}

std::string AttributeOf(const std::string& document, const std::string& name)
{
    std::smatch match;
    if (!std::regex_search(document, match, std::regex(" " + name + "=\"([^\"]*)\"")))
        return {};
    return match[1];
}

class DeviceDataOverFrameTest : public ViewsOverFrame {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/zelk-devicedata-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_folder = name;
        fs::create_directory(m_folder / "Documents");
        setenv(platform::kDocumentsOverride, (m_folder / "Documents").c_str(), 1);
        m_reached = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ViewsOverFrame::SetUp();
        // The device answers from its image; one command of the test's choice waits first until
        // the test lets it go, serving the frame thread's queue meanwhile, so that the control
        // goes on showing what it was told while the DTM's run stands still.
        m_frame.Device().SetResponder([this](int command, const std::vector<BYTE>& request, int& transaction) {
            int gated = command;
            if (m_gate.compare_exchange_strong(gated, -1)) {
                ::SetEvent(m_reached);
                DWORD index = 0;
                ::CoWaitForMultipleHandles(0, 60000, 1, &m_release, &index);
            }
            return m_image.Answer(command, request, transaction);
        });
    }
    void TearDown() override
    {
        ::SetEvent(m_release);
        ViewsOverFrame::TearDown();
        platform::controls::ClearFileDialogAnswers();
        ::CloseHandle(m_reached);
        ::CloseHandle(m_release);
        unsetenv(platform::kDocumentsOverride);
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    fs::path ExportFolder() const { return m_folder / "Documents" / "ZELK PELTO DTM"; }
    std::vector<fs::path> ExportedFiles() const
    {
        std::vector<fs::path> files;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(ExportFolder(), ignored))
            files.push_back(entry.path());
        return files;
    }
    // The texts of every message the DTM showed through the frame's dialog.
    std::wstring FrameDialogs()
    {
        std::wstring texts;
        for (const auto& call : m_frame.Recorder().CallsOf(L"IFdtDialog::UserDialog"))
            texts += call.arguments.size() > 1 ? call.arguments[1] + L"\n" : L"";
        return texts;
    }
    void SetQueueLimit(unsigned items)
    {
        VARIANT_BOOL set = VARIANT_FALSE;
        ASSERT_EQ(m_frame.CallDtm<IDTMBaseServices>([&](IDTMBaseServices* services) {
            return services->SetItem(_bstr_t(L"MaxNumberOfWorkerQueueItems").GetBSTR(), _variant_t(items), &set);
        }),
                  S_OK);
        ASSERT_EQ(set, VARIANT_TRUE);
    }
    void AllowPrivateDialogs()
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->PrivateDialogEnabled(VARIANT_TRUE, &result); }),
                  S_OK);
        ASSERT_TRUE(WaitFor([&] { return State(L"privateDialogs") == L"true"; }));
    }
    bool ClickPageButton(const wchar_t* tag)
    {
        HWND button = nullptr;
        if (OnControl([&](IViewsTestControl* c) { return c->GetPageButton(_bstr_t(tag).GetBSTR(), &button); }) != S_OK)
            return false;
        OnFrameThread([&] { ::SendMessageW(button, BM_CLICK, 0, 0); });
        return true;
    }
    // Answers the method's pages by the first of the tags each offers, until done and the method
    // mode has ended.
    bool AnswerPagesUntil(const std::vector<std::wstring>& tags, const std::function<bool()>& done)
    {
        return WaitFor(
            [&] {
                const std::wstring buttons = L"," + State(L"pageButtons") + L",";
                for (const std::wstring& tag : tags)
                    if (buttons.find(L"," + tag + L",") != std::wstring::npos) {
                        ClickPageButton(tag.c_str());
                        return false;
                    }
                return done() && State(L"methodState") == L"0";
            },
            std::chrono::seconds(90));
    }

    struct Progress {
        bool visible = false;
        int position = -1;
        int filled = -1; // pixels of the bar's middle row in the fill colour
    };
    // The status bar's progress bar: its state, and its filled part in a rendering of the bar.
    Progress ProgressBar()
    {
        Progress progress;
        OnFrameThread([&] {
            HWND bar = StatusBar();
            HWND meter = nullptr;
            for (HWND child = bar ? ::GetWindow(bar, GW_CHILD) : nullptr; child && !meter;
                 child = ::GetWindow(child, GW_HWNDNEXT)) {
                wchar_t name[64] = {};
                ::GetClassNameW(child, name, 64);
                if (std::wstring(name) == PROGRESS_CLASSW)
                    meter = child;
            }
            if (!meter)
                return;
            progress.visible = ::IsWindowVisible(meter) != FALSE;
            progress.position = static_cast<int>(::SendMessageW(meter, PBM_GETPOS, 0, 0));
            RECT area{};
            ::GetWindowRect(meter, &area);
            ::MapWindowPoints(nullptr, bar, reinterpret_cast<POINT*>(&area), 2);
            const platform::RenderedImage picture = platform::RenderWindow(bar);
            const COLORREF fill = ::GetSysColor(COLOR_HIGHLIGHT);
            const int row = (area.top + area.bottom) / 2;
            progress.filled = 0;
            for (int x = area.left; x < area.right; ++x)
                progress.filled += picture.Pixel(x, row) == fill ? 1 : 0;
        });
        return progress;
    }
    // The control's status bar, below the frame's window of the control (on the frame thread).
    HWND StatusBar()
    {
        HWND found = nullptr;
        ::EnumChildWindows(
            m_frame.UIControlFrameWindow(m_control),
            [](HWND child, LPARAM result) -> BOOL {
                if (::GetDlgCtrlID(child) != CStatusArea::kStatusBarId)
                    return TRUE;
                *reinterpret_cast<HWND*>(result) = child;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    void Picture(const char* name)
    {
        if (const char* folder = std::getenv("ZELK_PICTURE_DIR")) {
            EXPECT_TRUE(RenderToPng(m_frame.UIControlFrameWindow(m_control), std::string(folder) + "/" + name));
        }
    }
    // Runs an export to the automatic name; the file it wrote.
    fs::path ExportOnce()
    {
        EXPECT_TRUE(FireAction(kExportAction, L"meth_export_dummy"));
        // 148 (or 150) ends the export.
        EXPECT_TRUE(AnswerPagesUntil({L"OK"}, [&] { return State(L"exportRunning") == L"false"; }));
        const std::vector<fs::path> files = ExportedFiles();
        return files.size() == 1 ? files[0] : fs::path();
    }

    fs::path m_folder;
    std::atomic<int> m_gate{-1};
    HANDLE m_reached = nullptr;
    HANDLE m_release = nullptr;
};

TEST_F(DeviceDataOverFrameTest, TheExportWritesTheDevicesValuesWhileTheProgressBarFollowsIt)
{
    Open(kViewsOnlineProgId);
    ASSERT_TRUE(GoOnline());
    ASSERT_EQ(State(L"privateDialogs"), L"false") << "the export takes the automatic name";
    // The export's eighth command (180) waits: seven of its 29 are done, 24 %.
    m_gate = 180;
    ASSERT_TRUE(FireAction(kExportAction, L"meth_export_dummy"));
    EXPECT_EQ(State(L"exportRunning"), L"true");
    ASSERT_EQ(::WaitForSingleObject(m_reached, 90000), WAIT_OBJECT_0);
    EXPECT_TRUE(WaitFor([&] { return ProgressBar().position == 24; }));
    const Progress early = ProgressBar();
    EXPECT_TRUE(early.visible);
    EXPECT_GT(early.filled, 0);
    EXPECT_EQ(State(L"statusMessage"), L"Exporting the device data");
    // The page of the run, captioned with the method's label.
    EXPECT_EQ(State(L"pageTexts").rfind(L"Export\n", 0), 0u) << _bstr_t(State(L"pageTexts").c_str()).utf8();
    Picture("export-progress.png");
    ::SetEvent(m_release);

    // The summary page comes once every command is done: the bar is full.
    ASSERT_TRUE(WaitFor([&] { return State(L"pageButtons") == L"OK"; }, std::chrono::seconds(60)));
    const Progress full = ProgressBar();
    EXPECT_EQ(full.position, 100);
    EXPECT_GT(full.filled, early.filled * 3) << "the filled part grew";
    Picture("export-summary.png");
    const std::wstring summary = State(L"pageTexts");
    EXPECT_NE(summary.find(L"\nOK\n"), std::wstring::npos) << "the button's label";
    EXPECT_EQ(summary.find(L"BUTTON_LABEL_"), std::wstring::npos) << _bstr_t(summary.c_str()).utf8();
    ASSERT_TRUE(ClickPageButton(L"OK"));

    // The result (148) hides the bar, shows the text and ends the export.
    EXPECT_TRUE(WaitFor([&] { return State(L"statusMessage").find(kExported) == 0; }));
    EXPECT_TRUE(WaitFor([&] { return State(L"exportRunning") == L"false"; }));
    const Progress after = ProgressBar();
    EXPECT_FALSE(after.visible);
    EXPECT_EQ(after.filled, 0);
    EXPECT_TRUE(WaitFor([&] { return State(L"methodState") == L"0"; }));

    const std::vector<fs::path> files = ExportedFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                                 std::regex("Data_\\d\\d-\\d\\d-\\d{4}_\\d\\d-\\d\\d-\\d\\d\\.xml")))
        << files[0];
    // The message names the file as Linux writes its path.
    EXPECT_NE(State(L"statusMessage").find(platform::FromUtf8(files[0].string())), std::wstring::npos)
        << State(L"statusMessage");
    // The DTM's file: the device's values in its buffer, its checksum right.
    const std::string document = ReadAll(files[0]);
    EXPECT_NE(document.find("<PeltoOfflineDataSet "), std::string::npos) << document.substr(0, 200);
    EXPECT_EQ(AttributeOf(document, "version"), "1");
    const std::string buffer = Upper(AttributeOf(document, "dataBuffer"));
    EXPECT_NE(buffer.find(Hex("PELTO-PT-4711")), std::string::npos) << "the long tag of command 20";
    EXPECT_NE(buffer.find(Hex("UNIT-7")), std::string::npos) << "the process unit tag of command 520";
    EXPECT_EQ(AttributeOf(document, "checksum"), Checksum(AttributeOf(document, "dataBuffer")));
}

TEST_F(DeviceDataOverFrameTest, AChangedValueOfAnExportedFileReachesTheDeviceByTheImport)
{
    Open(kViewsOnlineProgId);
    ASSERT_TRUE(GoOnline());
    const fs::path exported = ExportOnce();
    ASSERT_FALSE(exported.empty());

    // The long tag changed in the file, its checksum made again.
    std::string document = ReadAll(exported);
    const std::string buffer = AttributeOf(document, "dataBuffer");
    std::string changed = Upper(buffer);
    const std::size_t at = changed.find(Hex("PELTO-PT-4711"));
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, Hex("PELTO-PT-4711").size(), Hex("PELTO-PT-4712"));
    document.replace(document.find(buffer), buffer.size(), changed);
    const std::string checksum = AttributeOf(document, "checksum");
    document.replace(document.find("checksum=\"" + checksum), 10 + checksum.size(), "checksum=\"" + Checksum(changed));
    const fs::path file = m_folder / "changed.xml";
    std::ofstream(file, std::ios::binary) << document;

    AllowPrivateDialogs();
    m_frame.Device().ClearRequests();
    const std::wstring path = platform::FromSystemPath(file.string());
    platform::controls::AnswerNextFileDialog(path);
    ASSERT_TRUE(FireAction(kImportAction, L"meth_import_dummy"));
    // The hand-over is confirmed in the status bar, with the path as Linux writes it; the DTM reads
    // the file afterwards.
    EXPECT_NE(State(L"statusMessage").find(platform::FromUtf8(file.string())), std::wstring::npos)
        << State(L"statusMessage");
    EXPECT_TRUE(AnswerPagesUntil({L"Continue", L"OK"}, [&] {
        return State(L"statusMessage").find(kImported) != std::wstring::npos;
    })) << State(L"statusMessage");

    std::vector<BYTE> longTag(32, 0);
    const std::string expected = "PELTO-PT-4712";
    std::copy(expected.begin(), expected.end(), longTag.begin());
    EXPECT_EQ(m_image.Field("long_tag"), longTag);
    const std::vector<int> commands = m_frame.Device().Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), 22), commands.end()) << "the long tag's write";
}

TEST_F(DeviceDataOverFrameTest, AnExportTheDtmRefusesIsToldAndTheNextOneRuns)
{
    Open(kViewsOnlineProgId);
    ASSERT_TRUE(GoOnline());
    // A full queue: the DTM refuses every request it would queue.
    SetQueueLimit(0);
    m_frame.Container().AddDialogAnswer(kFrameOk);
    ASSERT_TRUE(FireAction(kExportAction, L"meth_export_dummy"));
    EXPECT_EQ(State(L"exportRunning"), L"false");
    EXPECT_NE(FrameDialogs().find(kExportRefused), std::wstring::npos) << _bstr_t(FrameDialogs().c_str()).utf8();
    EXPECT_EQ(State(L"methodState"), L"0");
    SetQueueLimit(20);

    const fs::path exported = ExportOnce();
    ASSERT_FALSE(exported.empty()) << "the refused export left nothing running";
    EXPECT_NE(ReadAll(exported).find("dataBuffer=\""), std::string::npos);
}

TEST_F(DeviceDataOverFrameTest, AnImportTheDtmRefusesIsToldWithoutAConfirmation)
{
    Open(kViewsOnlineProgId);
    ASSERT_TRUE(GoOnline());
    AllowPrivateDialogs();
    const fs::path file = m_folder / "any.xml";
    std::ofstream(file) << "<PeltoOfflineDataSet/>";
    SetQueueLimit(0);
    m_frame.Container().AddDialogAnswer(kFrameOk);
    m_frame.Device().ClearRequests();
    platform::controls::AnswerNextFileDialog(platform::FromSystemPath(file.string()));
    ASSERT_TRUE(FireAction(kImportAction, L"meth_import_dummy"));
    EXPECT_NE(FrameDialogs().find(kImportRefused), std::wstring::npos) << _bstr_t(FrameDialogs().c_str()).utf8();
    EXPECT_EQ(State(L"statusMessage").find(kImportHandedOver), std::wstring::npos) << State(L"statusMessage");
    EXPECT_EQ(State(L"methodState"), L"0");
    SetQueueLimit(20);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::vector<int> commands = m_frame.Device().Commands();
    EXPECT_EQ(std::find(commands.begin(), commands.end(), 22), commands.end()) << "nothing was imported";
}

} // namespace
} // namespace viewstest
