// Internal to the platform library: the X CLIPBOARD selection of the live back end, for the
// clipboard of platform/controls. Every function answers for the thread that opened the live
// display only; on any other thread (or without a live display) there is no X clipboard.
#pragma once

#include <string>

namespace platform::ui::live {

enum class ClipboardHolder { Nobody, Ours, Other };

// Whether the calling thread has the X clipboard.
bool HasXClipboard();
// Makes the text (UTF-8) the X CLIPBOARD selection, held by the process; false when X refused.
bool OfferXClipboard(const std::string& text);
ClipboardHolder XClipboardHolder();
// The text that another X client holds as the X CLIPBOARD selection; false when it gives none
// within a second.
bool ReadXClipboard(std::string& text);

} // namespace platform::ui::live
