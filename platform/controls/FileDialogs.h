// The open and save file dialogs: modal dialogs of the window system with the current folder, a
// list of its folders and of the files that the chosen filter matches, a file name box, the
// filters and the OK and Cancel buttons.
//
// A double click (or Enter in the list) on a folder opens it, ".." goes up, a click on a file puts
// its name into the name box; OK (Enter) takes the name box: a name with "*" or "?" becomes the
// filter, a folder is opened, anything else is the file, relative to the current folder (both "\"
// and "/" separate steps). Without an extension the file gets the default extension: lpstrDefExt,
// or, when that is given but empty, the extension of the chosen filter when it is a plain "*.ext".
// The file's folder must exist. Asked before: replacing an existing file (save, OFN_OVERWRITEPROMPT),
// making a file that does not exist (OFN_CREATEPROMPT); an open dialog with OFN_FILEMUSTEXIST (and
// without the create prompt) does not take a missing file. The chosen file comes back in lpstrFile
// as a path text (backslashes), with nFileOffset, nFileExtension, nFilterIndex and the file title;
// the process's current folder is not changed. The dialog starts in lpstrInitialDir, else in the
// folder of a path in lpstrFile, else in the user's documents folder, else the current folder.
//
// While the dialog is open its owner's top-level window is disabled, and the owner gets
// WM_ENTERIDLE (MSGF_DIALOGBOX) whenever the dialog's loop has nothing to do. Without a live display
// nobody can answer: a dialog whose owner did nothing with WM_ENTERIDLE is cancelled then (and
// logged). Tests answer dialogs ahead with AnswerNextFileDialog and CancelNextFileDialog, which
// take the same way as a name typed into the name box and OK, without showing a window.
#pragma once

#include "platform/win32/Window.h"

#include <string>

struct OPENFILENAMEW {
    DWORD lStructSize = sizeof(OPENFILENAMEW);
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;
    // Pairs of texts (what is shown, the patterns separated by ";"), each ending in a terminator,
    // the list ending in a second one.
    LPCWSTR lpstrFilter = nullptr;
    LPWSTR lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0; // 1 for the first filter
    LPWSTR lpstrFile = nullptr;
    DWORD nMaxFile = 0;
    LPWSTR lpstrFileTitle = nullptr;
    DWORD nMaxFileTitle = 0;
    LPCWSTR lpstrInitialDir = nullptr;
    LPCWSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;
    WORD nFileExtension = 0;
    LPCWSTR lpstrDefExt = nullptr;
    LPARAM lCustData = 0;
    void* lpfnHook = nullptr;
    LPCWSTR lpTemplateName = nullptr;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

// CommDlgExtendedError answers: 0 after a chosen or cancelled dialog.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
// The buffer is too small: its first character holds the size needed (terminator included).
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// TRUE with the chosen file; FALSE when cancelled or failed (CommDlgExtendedError tells which).
BOOL GetOpenFileNameW(LPOPENFILENAMEW dialog);
BOOL GetSaveFileNameW(LPOPENFILENAMEW dialog);
// The error of the calling thread's last file dialog.
DWORD CommDlgExtendedError();

namespace platform::controls {

// The answers of the next file dialogs that a thread of the process shows, taken in order. A name
// is taken as typed into the name box followed by OK; the questions it raises (replace, create) are
// answered with confirm. When the name leaves the dialog open (a folder, a filter, a question
// answered no, a missing folder or file) the next answer is taken, or, when there is none, the
// dialog is cancelled.
void AnswerNextFileDialog(const std::wstring& name, bool confirm = true);
void CancelNextFileDialog();
void ClearFileDialogAnswers();

} // namespace platform::controls
