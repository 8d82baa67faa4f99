// A seam for tests of what a failing disk does to a save: the file calls ask it before they act
// and fail, as the system would with the error it names, where it says so. Nothing sets it unless
// a test does; it holds for the calls of the thread that set it.
#pragma once

#include <string>

enum class FileCall { Create, Write, Flush, Close, Rename };

class FileFaults {
public:
    virtual ~FileFaults() = default;
    // The POSIX path the call concerns (for a flush after a rename: the folder); 0 lets the call
    // go on, an errno value makes it fail with that error.
    virtual int Check(FileCall call, const std::string& path) = 0;
};

// Sets the faults this thread's file calls consult (null: none); returns those set before. Not
// exported from the library a host loads: only what links the stand-in layer itself reaches it.
__attribute__((visibility("hidden"))) FileFaults* SetFileFaults(FileFaults* faults);
