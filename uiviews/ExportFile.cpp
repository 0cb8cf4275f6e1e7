/*
 * Finds a path that an export can write to and tells the user when there is none. ChoosePath
 * drives the rest: it takes a name from the save dialog or builds one from the documents folder
 * and the clock, checks its length and lets CheckWriteRights create a probe file beside it. After
 * a failed probe it loops back to the dialog. The ExportFileKind constants supply the names,
 * filters and message keys, and the messages pass through ShowMessage.
 */
#include "uiviews/ExportFile.h"

#include "dtmframework/base/LanguageSupport.h"
#include "platform/com/Text.h"
#include "platform/controls/FileDialogs.h"
#include "platform/win32/Clock.h"
#include "platform/win32/FilePaths.h"
#include "uiframework/shell/TextResource.h"
#include "uiframework/shell/UIController.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cwchar>
#include <vector>

// The values follow the field order of ExportFileKind. The six fields share one type, so two
// swapped entries would still compile.
const ExportFileKind kPVChartExportFile{L"Data_",
                                        L".csv",
                                        L"Comma Separated Values (*.csv)",
                                        L"*.csv",
                                        L"CSV_EXPORT_INSUFFICIENT_RIGHTS_TITLE",
                                        L"CSV_EXPORT_INSUFFICIENT_RIGHTS_MESSAGE"};
const ExportFileKind kDeviceDataExportFile{L"Data_",
                                           L".xml",
                                           L"All Files (*.xml)",
                                           L"*.xml",
                                           L"INSUFFICIENT_USER_RIGHTS_TITLE",
                                           L"INSUFFICIENT_USER_RIGHTS_TEXT"};
const ExportFileKind kLinTableExportFile{L"LinTab_Data_",
                                         L".csv",
                                         L"Comma Separated Values (*.csv)",
                                         L"*.csv",
                                         L"CSV_EXPORT_INSUFFICIENT_RIGHTS_TITLE",
                                         L"CSV_EXPORT_INSUFFICIENT_RIGHTS_MESSAGE"};

namespace {

constexpr wchar_t kTitle[] = L"ZELK PELTO DTM";
constexpr wchar_t kErrorDuringExport[] = L"Error during export: %s";
// Names a probe tries before it gives up: path + "_temp", then with 1 to 99 after it.
constexpr int kProbeNames = 100;

} // namespace

// The interaction is held by a CComPtr, which keeps a reference; texts is a plain pointer and must
// outlive this object.
CExportFile::CExportFile(IZelkUserInteraction* interaction, ITextResource* texts)
    : m_interaction(interaction), m_texts(texts)
{
}

_bstr_t CExportFile::Text(const wchar_t* key)
{
    return m_texts ? m_texts->GetText(_bstr_t(key)) : _bstr_t(key);
}

void CExportFile::ShowMessage(const _bstr_t& title, const _bstr_t& text)
{
    if (m_interaction)
        m_interaction->ShowMessage(1, title.GetBSTR(), text.GetBSTR());
}

void CExportFile::ReportExportError(const std::exception* error)
{
    if (error)
        ShowMessage(kTitle, SubstitutePlaceholders(kErrorDuringExport, {_bstr_t(platform::FromUtf8(error->what()))}));
    else
        ShowMessage(kTitle, L"Unknown exception.");
}

std::wstring CExportFile::GetAutomaticExportFolder()
{
    wchar_t documents[260] = {};
    // An empty path counts as a failure too; otherwise the folder below would start at the root,
    // as "\ZELK PELTO DTM\".
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)) || !documents[0])
        return std::wstring();
    std::wstring folder = std::wstring(documents) + L"\\ZELK PELTO DTM\\";
    // A folder that cannot be made shows up as a failing probe; one too long is never used.
    if (folder.size() <= kMaxPath)
        platform::MakeFolders(platform::ToSystemPath(folder));
    return folder;
}

std::wstring CExportFile::MakeAutomaticFileName(const ExportFileKind& kind)
{
    const std::wstring folder = GetAutomaticExportFolder();
    if (folder.empty())
        return std::wstring();
    // Milliseconds are cut to whole seconds, the finest unit of the stamp: 1999 becomes 1.
    const std::time_t seconds = static_cast<std::time_t>(platform::GetUtcMilliseconds() / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    wchar_t stamp[64] = {};
    std::wcsftime(stamp, 64, L"%d-%m-%Y_%H-%M-%S", &utc);
    return folder + kind.prefix + stamp + kind.extension;
}

std::wstring CExportFile::AskSaveFileName(HWND owner, const ExportFileKind& kind)
{
    // Room for a path longer than an export takes, so that it is refused with a message rather
    // than as a failing dialog.
    std::vector<wchar_t> file(1024, L'\0');
    std::wcsncpy(file.data(), kind.pattern, file.size() - 1);
    // The filter is a description and a pattern, each ended by a null, and one more null closes
    // the list. The nulls are added as characters because appending the literal L"\0" would add
    // nothing.
    std::wstring filter = std::wstring(kind.filterText) + L'\0' + kind.pattern + L'\0' + L'\0';
    OPENFILENAMEW dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT | OFN_HIDEREADONLY;
    dialog.lpstrDefExt = L"";
    // A cancelled dialog and a failed one both give an empty name, which ChoosePath takes as a
    // quiet end.
    if (!GetSaveFileNameW(&dialog)) {
        CommDlgExtendedError();
        return std::wstring();
    }
    return std::wstring(file.data());
}

int CExportFile::ProbeErrorCode(int error)
{
    // 5 and 3 are the Windows codes for access denied and path not found, in line with the
    // message's mention of CreateFile.
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return 5;
    case ENOENT:
        return 3;
    default:
        return error;
    }
}

bool CExportFile::CheckWriteRights(const std::wstring& path)
{
    int error = 0;
    for (int n = 0; n < kProbeNames; ++n) {
        // For "x.csv" the names run "x.csv_temp", "x.csv_temp1" and so on up to "x.csv_temp99".
        const std::wstring probe = path + L"_temp" + (n ? std::to_wstring(n) : std::wstring());
        const std::string systemPath = platform::ToSystemPath(probe);
        // Exclusive: a file of that name, whoever made it, stays as it is.
        const int fd = ::open(systemPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(systemPath.c_str());
            return true;
        }
        // Read before another call can change errno. EEXIST moves on to the next name and any
        // other error ends the loop; when all 100 names are taken, EEXIST itself is reported.
        error = errno;
        if (error != EEXIST)
            break;
    }
    ShowMessage(L"Error", SubstitutePlaceholders(L"CreateFile failed with error code %d",
                                                 {_bstr_t(std::to_wstring(ProbeErrorCode(error)).c_str())}));
    return false;
}

std::wstring CExportFile::ChoosePath(const ExportFileKind& kind, IUIController* controller, HWND owner)
{
    for (;;) {
        // Asked anew in each round, so a controller that stops allowing dialogs after a failed
        // probe gets an automatic name in the next one.
        const bool dialog = controller && controller->IsPrivateDialogEnabled();
        const std::wstring path = dialog ? AskSaveFileName(owner, kind) : MakeAutomaticFileName(kind);
        if (dialog && path.empty())
            return std::wstring();
        // An empty name from the dialog has already returned, so an empty path here means an
        // unknown documents folder. A path of 259 characters passes and one of 260 is refused,
        // without another round even in the dialog.
        if ((!dialog && path.empty()) || path.size() > kMaxPath) {
            ShowMessage(kTitle, SubstitutePlaceholders(kErrorDuringExport,
                                                       {_bstr_t(path.empty() ? L"The documents folder is not known."
                                                                             : L"The file path is too long.")}));
            return std::wstring();
        }
        if (CheckWriteRights(path))
            return path;
        // Follows the error code message that CheckWriteRights has already shown.
        ShowMessage(Text(kind.rightsTitle), Text(kind.rightsText));
        // Another automatic name in the same folder would fail the same way.
        if (!dialog)
            return std::wstring();
    }
}
