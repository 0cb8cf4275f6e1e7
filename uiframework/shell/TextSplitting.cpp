/*
 * Cuts a text from left to right and adds each piece to the caller's vector.
 */
#include "uiframework/shell/TextSplitting.h"

#include <string>

void SplitText(const _bstr_t& text, std::vector<_bstr_t>& parts, const _bstr_t& separators)
{
    const std::wstring whole = text.wstr();
    const std::wstring at = separators.wstr();
    std::size_t start = 0;
    for (std::size_t found = whole.find_first_of(at); !at.empty() && found != std::wstring::npos;
         found = whole.find_first_of(at, start)) {
        parts.push_back(_bstr_t(whole.substr(start, found - start)));
        start = found + 1;
    }
    // After a trailing separator start equals the text's length, which substr accepts and answers
    // with an empty piece.
    parts.push_back(_bstr_t(whole.substr(start)));
}
