// What the gallery's pages share.
#include "tools/gallery/GallerySupport.h"

#include "platform/ui/WindowManager.h"
#include "platform/win32/Module.h"

namespace gallery {

// Finds the module that contains this code by the address of one of its own functions, and covers
// a host window with a modeless dialog from that module's resources.
HINSTANCE Module()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&Module), &module);
    return module;
}

HWND ShowDialogOver(HWND host, int templateId, DLGPROC procedure, int id)
{
    HWND dialog = CreateDialogParamW(Module(), MAKEINTRESOURCEW(templateId), host, procedure, 0);
    if (!dialog)
        return nullptr;
    if (id != 0)
        SetWindowLongPtrW(dialog, GWLP_ID, id);
    RECT client;
    GetClientRect(host, &client);
    // Fits the host's client area once; a host resized later has to resize the dialog itself.
    SetWindowPos(dialog, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_SHOWWINDOW);
    return dialog;
}

} // namespace gallery
