// One reply to an element (author, text, time), as the "R360" dialect carries them.
#pragma once

#include "vellmark/WinTypes.h"

struct ElementReply {
    char16_t Signature[100] = {};
    char16_t Reply[200] = {};
    SYSTEMTIME Time = {};
};
static_assert(sizeof(ElementReply) == 616);
