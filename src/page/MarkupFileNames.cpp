#include "page/MarkupFileNames.h"

#include "platform/sys/Files.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"

namespace {

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// The drawing's folder as the location mode chooses it, ending with a separator (or empty for a
// drawing path without a folder in mode 0). False when the mode gives no folder.
bool MarkupFolder(const MarkupNaming& naming, const SplitMarkupPath& drawing,
                  std::u16string& folder) {
    const std::u16string sub(naming.FolderPath);
    auto withSeparator = [&](std::u16string text) {
        if (!text.empty() && !IsSeparator(text.back()))
            text += drawing.Separator;
        return text;
    };
    switch (naming.FolderType) {
    case 0:
        folder = drawing.Drive + drawing.Folder;
        return true;
    case 1:
        // Without a subfolder name the files stay beside the drawing.
        folder = withSeparator(drawing.Drive + drawing.Folder + sub);
        return true;
    case 2:
        // A fixed folder that is not named would put the files at the root of the file system.
        if (sub.empty())
            return false;
        folder = withSeparator(sub);
        return true;
    default:
        return false;
    }
}

} // namespace

MarkupNaming NamingOf(const EngineState& state) {
    MarkupNaming naming;
    naming.FileType = state.m_FileType;
    naming.FolderType = state.m_FolderType;
    naming.Extension = FixedTextView(state.m_FileExtension);
    naming.FolderPath = FixedTextView(state.m_FolderPath);
    return naming;
}

SplitMarkupPath SplitPathParts(std::u16string_view path) {
    SplitMarkupPath parts;
    size_t start = 0;
    if (path.size() >= 2 && path[1] == u':') {
        parts.Drive = std::u16string(path.substr(0, 2));
        start = 2;
    }
    size_t nameStart = start;
    for (size_t i = start; i < path.size(); ++i) {
        if (IsSeparator(path[i])) {
            nameStart = i + 1;
            parts.Separator = path[i];
        }
    }
    parts.Folder = std::u16string(path.substr(start, nameStart - start));
    const std::u16string_view file = path.substr(nameStart);
    const size_t dot = file.rfind(u'.');
    parts.Name = std::u16string(file.substr(0, dot));
    if (dot != std::u16string_view::npos)
        parts.Ext = std::u16string(file.substr(dot));
    return parts;
}

bool IsSharedNaming(INT fileType) {
    return fileType == 0 || fileType == 3;
}

bool MarkupBasePath(const MarkupNaming& naming, std::u16string_view drawingPath,
                    std::u16string& path) {
    path.clear();
    const SplitMarkupPath drawing = SplitPathParts(drawingPath);
    if (drawing.Name.empty() && drawing.Ext.empty())
        return false;
    std::u16string folder;
    if (!MarkupFolder(naming, drawing, folder))
        return false;
    std::u16string name = drawing.Name;
    if (naming.FileType == 3)
        name += drawing.Ext;
    path = folder + name + u"." + std::u16string(naming.Extension);
    return true;
}

void EnsureMarkupFolder(const MarkupNaming& naming, std::u16string_view targetPath) {
    if (naming.FolderType != 1 || naming.FolderPath.empty())
        return;
    const SplitMarkupPath target = SplitPathParts(targetPath);
    std::u16string folder = target.Drive + target.Folder;
    while (!folder.empty() && IsSeparator(folder.back()))
        folder.pop_back();
    if (!folder.empty() && GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        CreateDirectoryW(folder.c_str(), nullptr);
}

int PerAuthorNameCount(INT fileType) {
    return fileType == 1 ? 1000 : 360;
}

std::u16string PerAuthorSuffix(INT fileType, int index) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (index < 0 || index >= PerAuthorNameCount(fileType))
        return std::u16string();
    if (fileType == 1)
        return {kDigits[index / 100], kDigits[index / 10 % 10], kDigits[index % 10]};
    return {u'X', kDigits[index / 36], kDigits[index % 36]};
}

ReserveResult ReservePerAuthorFile(std::u16string_view basePath, INT fileType,
                                   std::u16string& path) {
    const SplitMarkupPath base = SplitPathParts(basePath);
    const std::u16string stem = base.Drive + base.Folder + base.Name + u".";
    const int count = PerAuthorNameCount(fileType);
    for (int i = 0; i < count; ++i) {
        path = stem + PerAuthorSuffix(fileType, i);
        // Created exclusively: of two savers racing for a name, one gets it, the other moves on.
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return RESERVE_TAKEN;
        }
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            return RESERVE_FAILED; // not taken by another file: the folder takes none
    }
    return RESERVE_NONE_FREE;
}
