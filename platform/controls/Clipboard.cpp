// The clipboard of the process.
#include "platform/controls/Clipboard.h"

#include "platform/com/Text.h"
#include "platform/ui/LiveClipboard.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/Threads.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// Holds one set of text blocks for the whole process behind a mutex and ties its use to the thread
// that opened it. Opening records the thread, and emptying, setting and reading then work for that
// thread until it closes. A read makes a missing text form from the other one and keeps it in the
// same map. Reads look at the X selection only while the thread has changed nothing since opening;
// a close after a change offers the text to X.
struct ClipboardState {
    std::mutex lock;
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    HWND owner = nullptr;
    std::map<UINT, HGLOBAL> data; // what was set, and the conversions made from it
    bool changed = false;         // set since the thread opened it
    bool fromX = false;           // the text came from another X client
};

ClipboardState& C()
{
    // Never deleted, so a call made during static destruction still finds a live mutex and map.
    static auto* state = new ClipboardState;
    return *state;
}

bool OpenedByCaller()
{
    // openThread 0 means closed. The caller holds the lock, as for the other helpers here; the
    // mutex is not recursive, so they must not lock it again.
    return C().openThread != 0 && C().openThread == GetCurrentThreadId();
}

void FreeAllLocked()
{
    for (auto& [format, block] : C().data)
        GlobalFree(block);
    C().data.clear();
}

// The text of a block up to its terminator or its end.
std::wstring WideOf(HGLOBAL block)
{
    const SIZE_T bytes = GlobalSize(block);
    const auto* text = static_cast<const wchar_t*>(GlobalLock(block));
    std::wstring out;
    if (text) {
        // The division drops a partial character at the end: with a 4-byte wchar_t, 10 bytes count
        // as 2. Testing n before text[n] keeps a block without a terminator from being read past
        // its end.
        const std::size_t count = bytes / sizeof(wchar_t);
        std::size_t n = 0;
        while (n < count && text[n])
            ++n;
        out.assign(text, n);
    }
    GlobalUnlock(block);
    return out;
}

std::string NarrowOf(HGLOBAL block)
{
    const SIZE_T bytes = GlobalSize(block);
    const auto* text = static_cast<const char*>(GlobalLock(block));
    std::string out;
    if (text)
        out.assign(text, strnlen(text, bytes));
    GlobalUnlock(block);
    return out;
}

template <class Char> HGLOBAL Block(const std::basic_string<Char>& text)
{
    // One character more than the text for its terminator, which c_str() supplies to the copy:
    // "ab" as narrow text takes 3 bytes.
    const SIZE_T bytes = (text.size() + 1) * sizeof(Char);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block)
        return nullptr;
    auto* memory = static_cast<Char*>(GlobalLock(block));
    std::memcpy(memory, text.c_str(), bytes);
    GlobalUnlock(block);
    return block;
}

// The block of the format, converted from the other text format when only that one is there.
HGLOBAL TextLocked(UINT format)
{
    auto it = C().data.find(format);
    if (it != C().data.end())
        return it->second;
    HGLOBAL made = nullptr;
    if (format == CF_TEXT) {
        auto wide = C().data.find(CF_UNICODETEXT);
        if (wide != C().data.end())
            made = Block(platform::ToUtf8(WideOf(wide->second)));
    } else if (format == CF_UNICODETEXT) {
        auto narrow = C().data.find(CF_TEXT);
        if (narrow != C().data.end())
            made = Block(platform::FromUtf8(NarrowOf(narrow->second)));
    }
    // The conversion joins the map, so a second request gets the same handle and FreeAllLocked
    // releases it with the rest.
    if (made)
        C().data[format] = made;
    return made;
}

namespace live = platform::ui::live;

// On the thread of the live display, the X CLIPBOARD decides: another client's text replaces the
// process's, and text that came from X goes when nobody holds it any more.
void FollowXLocked()
{
    if (!live::HasXClipboard())
        return;
    switch (live::XClipboardHolder()) {
    case live::ClipboardHolder::Other: {
        std::string text;
        // The old text goes before the read, so a failed read leaves the clipboard empty instead
        // of giving text that X no longer holds.
        FreeAllLocked();
        C().fromX = true;
        if (live::ReadXClipboard(text))
            if (HGLOBAL block = Block(platform::FromUtf8(text)))
                C().data[CF_UNICODETEXT] = block;
        break;
    }
    case live::ClipboardHolder::Nobody:
        // Text that the process set itself stays, even though X has no holder for it.
        if (C().fromX) {
            FreeAllLocked();
            C().fromX = false;
        }
        break;
    case live::ClipboardHolder::Ours:
        break;
    }
}

// Offers what the thread set to the other X clients.
void OfferToXLocked()
{
    if (!live::HasXClipboard())
        return;
    // Asking for the wide form also covers a thread that set only CF_TEXT, which is converted here
    // first.
    HGLOBAL wide = TextLocked(CF_UNICODETEXT);
    if (wide)
        live::OfferXClipboard(platform::ToUtf8(WideOf(wide)));
}

} // namespace

BOOL OpenClipboard(HWND owner)
{
    std::lock_guard<std::mutex> lock(C().lock);
    const DWORD thread = GetCurrentThreadId();
    // The thread that has it open may open it again; the new owner window then replaces the
    // earlier one.
    if (C().openThread && C().openThread != thread) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    C().openThread = thread;
    C().openWindow = owner;
    C().changed = false;
    return TRUE;
}

BOOL CloseClipboard()
{
    std::lock_guard<std::mutex> lock(C().lock);
    if (!OpenedByCaller()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    if (C().changed)
        OfferToXLocked();
    C().changed = false;
    C().openThread = 0;
    C().openWindow = nullptr;
    return TRUE;
}

BOOL EmptyClipboard()
{
    std::lock_guard<std::mutex> lock(C().lock);
    if (!OpenedByCaller()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    FreeAllLocked();
    C().fromX = false;
    C().changed = true;
    // The owner is the window given to OpenClipboard, so opening with null leaves no owner.
    C().owner = C().openWindow;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    std::lock_guard<std::mutex> lock(C().lock);
    if (!OpenedByCaller()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    // GlobalSize answers 0 for a block it does not know. The refusal comes before anything is
    // stored, so the caller still owns the block.
    if ((format != CF_TEXT && format != CF_UNICODETEXT) || !data || GlobalSize(data) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A text replaces both forms of the earlier one.
    for (UINT f : {CF_TEXT, CF_UNICODETEXT}) {
        auto it = C().data.find(f);
        // A block that is set again must not be freed here, because the same handle is stored
        // right after the loop.
        if (it != C().data.end() && it->second != data) {
            GlobalFree(it->second);
            C().data.erase(it);
        }
    }
    C().data[format] = data;
    C().fromX = false;
    C().changed = true;
    return data;
}

HANDLE GetClipboardData(UINT format)
{
    std::lock_guard<std::mutex> lock(C().lock);
    if (!OpenedByCaller()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    // After a change the X selection still has the earlier text until CloseClipboard offers the
    // new one, so following it now would overwrite what the thread just set.
    if (!C().changed)
        FollowXLocked();
    return TextLocked(format);
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    std::lock_guard<std::mutex> lock(C().lock);
    if (format != CF_TEXT && format != CF_UNICODETEXT)
        return FALSE;
    if (!OpenedByCaller())
        FollowXLocked();
    // Either form is enough for both formats, since TextLocked converts the one that is absent.
    return C().data.count(CF_TEXT) || C().data.count(CF_UNICODETEXT) ? TRUE : FALSE;
}

HWND GetClipboardOwner()
{
    std::lock_guard<std::mutex> lock(C().lock);
    return C().owner;
}
