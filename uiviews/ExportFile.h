// How the control's exports choose their file: the save dialog when the DTM allows the control
// dialogs of its own, otherwise an automatic name in the folder "ZELK PELTO DTM" of the user's
// documents ("Data_" or "LinTab_Data_", the UTC time of the clock in use, the extension). Before
// the path goes to whoever writes it, a probe file beside it shows that a file can be made there.
// The messages go to the user through the DTM; without its user interaction they are skipped.
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/win32/Window.h"

#include <exception>
#include <string>

class ITextResource;
class IUIController;

// What differs between the exports.
struct ExportFileKind {
    const wchar_t* prefix;      // of an automatic name
    const wchar_t* extension;   // of an automatic name, with its dot
    const wchar_t* filterText;  // the save dialog's one filter
    const wchar_t* pattern;     // its pattern, also the file name box at start
    const wchar_t* rightsTitle; // keys of the message after a failed probe
    const wchar_t* rightsText;
};

extern const ExportFileKind kPVChartExportFile;
extern const ExportFileKind kDeviceDataExportFile;
extern const ExportFileKind kLinTableExportFile;

class CExportFile {
public:
    // Longest path an export takes (its buffers hold 260 characters with the terminator).
    static constexpr std::size_t kMaxPath = 259;

    // interaction may be null (no messages); texts translates the keys (null: the keys as they are).
    CExportFile(IZelkUserInteraction* interaction, ITextResource* texts);

    // The path to export to: the save dialog (owner) while controller allows private dialogs,
    // otherwise the automatic name; then the probe. A failed probe shows its two messages and asks
    // again in the dialog; an automatic name is not made again. Empty when the user cancelled or
    // no path can be used (its message shown). Errors raised go to the caller.
    std::wstring ChoosePath(const ExportFileKind& kind, IUIController* controller, HWND owner);

    // The folder of automatic files with its trailing backslash, created when missing (unless it is
    // too long for a path); empty when the user's documents folder is not known.
    static std::wstring GetAutomaticExportFolder();
    // Folder, prefix, "%d-%m-%Y_%H-%M-%S" of the clock's UTC time and extension; empty when the
    // folder is not known.
    static std::wstring MakeAutomaticFileName(const ExportFileKind& kind);
    // The save dialog; empty when cancelled or failed.
    static std::wstring AskSaveFileName(HWND owner, const ExportFileKind& kind);
    // Makes and removes a file named path + "_temp" (or, when a file of that name exists, the
    // first free name with a number after it), never touching a file it did not make. On failure
    // shows "CreateFile failed with error code %d" with the error's code and answers false.
    bool CheckWriteRights(const std::wstring& path);
    // The code a probe reports for an errno: 5 for a refused access, 3 for a missing folder, else
    // the errno itself.
    static int ProbeErrorCode(int error);

    // The message of an error that ended an export: "Error during export: %s" with a standard
    // error's text, "Unknown exception." for any other (null).
    void ReportExportError(const std::exception* error);
    // Shows a message of type 1.
    void ShowMessage(const _bstr_t& title, const _bstr_t& text);
    _bstr_t Text(const wchar_t* key);

private:
    CComPtr<IZelkUserInteraction> m_interaction;
    ITextResource* m_texts;
};
