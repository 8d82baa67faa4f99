// The text of an automation string as a view: its counted length, NULs inside included, so a
// name with a NUL in it never matches the shorter name before the NUL. A null BSTR is the empty
// text. Fixed-length fields have FixedTextView instead, which stops at the first NUL.
#pragma once

#include "vellmark/OleAuto.h"

#include <string_view>

inline std::u16string_view BstrView(BSTR text) {
    return text != nullptr ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}
