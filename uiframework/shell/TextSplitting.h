// Cutting a text into pieces at separator characters.
#pragma once

#include "platform/com/Bstr.h"

#include <vector>

// Appends to parts the pieces between the separator characters (never clears it): an empty text
// gives one empty piece, adjacent separators an empty piece between them, a trailing separator a
// final empty piece.
void SplitText(const _bstr_t& text, std::vector<_bstr_t>& parts, const _bstr_t& separators);
