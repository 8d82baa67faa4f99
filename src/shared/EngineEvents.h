// The events the engine object raises to the host's sinks, as the pages and authors below it
// reach them. The engine implements it and leaves it in the engine state; the rest only borrow it.
#pragma once

#include "vellmark/WinTypes.h"

#include <string>

class EngineEvents {
public:
    // The host may change the file name and refuse the file (goAhead 0).
    virtual void FileOpen(std::u16string& fileName, BOOL& goAhead) = 0;
    virtual void NewElement(DWORD handle) = 0;
    virtual void DeleteElement(DWORD handle) = 0;
    virtual void ChangeElement(DWORD handle) = 0;
    virtual void PickElement(DWORD handle) = 0;

protected:
    ~EngineEvents() = default;
};
