// Where the markup of a drawing lives and how its files are named: the naming modes (FileType)
// and location modes (FolderType) of the engine settings. Loading and saving name a shared markup
// file by the same rule, so that a page reads the file it wrote.
//
// Naming modes: 0 one shared file, the drawing's extension replaced by the markup extension;
// 3 one shared file, the markup extension appended to the drawing's file name; 1 and 2 one file
// per author set, with the extensions 000 to 999 (1) or X00 to X9Z (2 and any other value).
// Location modes: 0 beside the drawing, 1 in a subfolder of the drawing's folder, 2 in a fixed
// folder. Only the extension of the file name changes: a point in a folder name is kept.
#pragma once

#include "vellmark/WinTypes.h"

#include <string>
#include <string_view>

struct EngineState;

// The settings a markup path is built from.
struct MarkupNaming {
    INT FileType = 0;
    INT FolderType = 0;
    std::u16string_view Extension;  // without the point
    std::u16string_view FolderPath; // subfolder name (mode 1) or folder (mode 2)
};

// The naming settings of the engine state.
MarkupNaming NamingOf(const EngineState& state);

// A path split into drive ("D:"), folder with its trailing separator ("\plans\"), file name
// without its extension ("hall") and extension with its point (".dwg"). Both '/' and '\' separate
// folders; the extension is the text after the last point of the file name alone.
struct SplitMarkupPath {
    std::u16string Drive;
    std::u16string Folder;
    std::u16string Name;
    std::u16string Ext;
    char16_t Separator = u'\\'; // the last separator the path uses ('\' when it has none)
};
SplitMarkupPath SplitPathParts(std::u16string_view path);

// True for naming modes that keep one shared file (0 and 3).
bool IsSharedNaming(INT fileType);

// The base path of the drawing's markup: the folder the location mode chooses, then the
// drawing's name (mode 3: with its extension), a point and the markup extension. In naming modes
// 0 and 3 this is the shared markup file; in modes 1 and 2 the per-author files are its siblings
// (its extension replaced), and enumerating "name.*" beside it finds them. False (and an empty
// path) when the settings give no folder: location mode 2 without a folder path, an unknown
// location mode, or an empty drawing path.
bool MarkupBasePath(const MarkupNaming& naming, std::u16string_view drawingPath,
                    std::u16string& path);

// Makes the subfolder of location mode 1 for a target path when it does not exist (one level;
// a failure shows when the file is opened for writing).
void EnsureMarkupFolder(const MarkupNaming& naming, std::u16string_view targetPath);

// The extension of the i-th per-author name of a naming mode: 1 gives 000 to 999 (1000 names),
// other modes X00 to X9Z (360 names). Empty past the last one.
std::u16string PerAuthorSuffix(INT fileType, int index);
int PerAuthorNameCount(INT fileType);

// Results of ReservePerAuthorFile.
enum ReserveResult : int {
    RESERVE_TAKEN = 1,     // the path names a new, empty file this call created
    RESERVE_NONE_FREE = 0, // every candidate exists
    RESERVE_FAILED = -1,   // a candidate could not be created (the folder takes no files)
};

// Takes the first free per-author name beside the base path by creating the file exclusively,
// so that two savers never take the same name: the file exists (empty) once this returns
// RESERVE_TAKEN, and its writer replaces it.
ReserveResult ReservePerAuthorFile(std::u16string_view basePath, INT fileType,
                                   std::u16string& path);
