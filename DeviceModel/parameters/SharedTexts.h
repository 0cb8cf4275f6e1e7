// The constant texts of parameter definitions (names, text keys, help keys, units) held once per
// process: every data set of every device model keeps a reference to the one copy instead of a
// copy of its own. A shared text is never changed in place (a _bstr_t copies its text before a
// write), its count is atomic and the store is locked, so data sets on any thread may share.
#pragma once

#include "platform/com/Bstr.h"

namespace SharedTexts {

// The stored text equal to text (stored now when it is new); a null text stays null.
_bstr_t Share(const _bstr_t& text);
// The same for a text given as characters: no holder is made for a text stored already; null stays
// null.
_bstr_t Share(const wchar_t* text);
// The empty (not null) text, shared.
const _bstr_t& Empty();

} // namespace SharedTexts

// A text that is the store's copy already: a setter given one keeps it as it is instead of looking
// it up again, so a text made once for many parameters costs each of them a reference only.
class CSharedText {
public:
    // The null text.
    CSharedText() = default;
    explicit CSharedText(const _bstr_t& text) : m_text(SharedTexts::Share(text)) {}

    const _bstr_t& Get() const noexcept { return m_text; }
    bool IsNull() const noexcept { return !m_text; }

private:
    _bstr_t m_text;
};
