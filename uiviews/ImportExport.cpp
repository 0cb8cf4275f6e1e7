/*
 * Sends the device data export and import to the edit model as edit session operations and reports
 * how the requests went. Export gets its path from CExportFile::ChoosePath, which may make an
 * automatic name; Import needs the open dialog and stops where private dialogs are not allowed.
 * Both show their messages through a CExportFile.
 */
#include "uiviews/ImportExport.h"

#include "dtmframework/base/LanguageSupport.h"
#include "platform/controls/FileDialogs.h"
#include "platform/win32/FilePaths.h"
#include "uiframework/editmodel/EditModelBase2.h"
#include "uiframework/shell/StatusArea.h"
#include "uiframework/shell/TextResource.h"
#include "uiframework/shell/UIController.h"
#include "uiviews/ExportFile.h"

#include <exception>
#include <vector>

namespace {

constexpr wchar_t kTitle[] = L"ZELK PELTO DTM";
// Timer of the edit model that clears the status bar's message.
constexpr UINT_PTR kClearMessageTimer = 11;
constexpr UINT kConfirmationTime = 5000;

} // namespace

CImportExport::CImportExport(CEditModelBase2* editModel, ITextResource* texts, IUIController* controller)
    : m_editModel(editModel), m_texts(texts), m_controller(controller)
{
}

void CImportExport::Export(bool& running)
{
    // Cleared first so that each early return and exception leaves it false. It turns true once
    // the edit model has accepted the request, not when the file is finished.
    running = false;
    CComPtr<IZelkUserInteraction> interaction;
    try {
        // A failure here costs the messages, not the export: with a null interaction CExportFile
        // shows nothing.
        interaction = m_editModel ? m_editModel->GetUserInteraction() : nullptr;
    } catch (...) {
    }
    CExportFile files(interaction, m_texts);
    try {
        const std::wstring path = files.ChoosePath(kDeviceDataExportFile, m_controller,
                                                   m_controller ? m_controller->GetMainWindow() : nullptr);
        // For an empty path ChoosePath has already shown what there was to say.
        if (path.empty() || !m_editModel)
            return;
        if (!m_editModel->SendEditSessionOp28(_bstr_t(path.c_str()))) {
            // No result notification follows a refused export: the next request must run again.
            files.ShowMessage(kTitle, files.Text(L"EXPORT_DATA_SET_INTO_FILE_FAILED_UNKNOWN"));
            return;
        }
        running = true;
    } catch (const std::exception& error) {
        files.ReportExportError(&error);
    } catch (...) {
        files.ReportExportError(nullptr);
    }
}

std::wstring CImportExport::AskOpenFileName()
{
    // Starts zeroed, so a dialog that writes nothing yields an empty path and Import stops.
    std::vector<wchar_t> file(260, L'\0');
    // The literal's own terminator supplies the second null that closes the filter list.
    const wchar_t filter[] = L"All files (*.*)\0*.*\0";
    OPENFILENAMEW dialog;
    dialog.hwndOwner = m_controller ? m_controller->GetMainWindow() : nullptr;
    dialog.lpstrFilter = filter;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.Flags = OFN_EXPLORER | OFN_CREATEPROMPT;
    // What counts is the name that the dialog left in the buffer.
    GetOpenFileNameW(&dialog);
    return std::wstring(file.data());
}

void CImportExport::Import()
{
    CComPtr<IZelkUserInteraction> interaction;
    try {
        interaction = m_editModel ? m_editModel->GetUserInteraction() : nullptr;
    } catch (...) {
    }
    CExportFile files(interaction, m_texts);
    // Past this check m_controller is not null, which the status area call below relies on.
    if (!m_controller || !m_controller->IsPrivateDialogEnabled()) {
        files.ShowMessage(files.Text(L"XML_IMPORT_NOT_POSSIBLE_TITLE"), files.Text(L"XML_IMPORT_NOT_POSSIBLE_MESSAGE"));
        return;
    }
    const std::wstring path = AskOpenFileName();
    if (path.empty() || !m_editModel)
        return;
    bool accepted = false;
    try {
        accepted = m_editModel->SendEditSessionOp29(_bstr_t(path.c_str()));
    } catch (...) {
        // Unlike in Export, the text of a standard exception is not shown.
        files.ShowMessage(kTitle, L"Unknown exception.");
        return;
    }
    if (!accepted) {
        files.ShowMessage(kTitle, files.Text(L"IMPORT_FAILED_UNKNOWN"));
        return;
    }
    const _bstr_t confirmation =
        SubstitutePlaceholders(files.Text(L"IMPORT_SUCCESS"), {_bstr_t(platform::DisplayPath(path).c_str())});
    IStatusArea* status = m_controller->GetStatusArea();
    // The permission is asked again after the import; without it, or without a status area, the
    // confirmation comes as a message.
    if (m_controller->IsPrivateDialogEnabled() && status) {
        status->SetMessageText(confirmation);
        m_editModel->StartTimer(kConfirmationTime, kClearMessageTimer);
    } else {
        files.ShowMessage(kTitle, confirmation);
    }
}
