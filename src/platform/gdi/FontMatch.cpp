#include "platform/gdi/FontMatch.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <tuple>

#include "platform/atl/Utf.h"

namespace {

// The generic family fontconfig is asked for when no face name is given.
const char* GenericFamily(int pitchAndFamily) {
    constexpr int kFamilyMask = 0xF0;
    constexpr int kRoman = 0x10;
    constexpr int kModern = 0x30;
    constexpr int kFixedPitch = 1;
    if ((pitchAndFamily & 0x03) == kFixedPitch || (pitchAndFamily & kFamilyMask) == kModern) {
        return "monospace";
    }
    return (pitchAndFamily & kFamilyMask) == kRoman ? "serif" : "Arial";
}

std::string FamilyName(const FontRequest& r) {
    std::u16string family = r.family;
    // Vertical faces are named after their face with a leading '@'.
    if (!family.empty() && family[0] == u'@') {
        family.erase(0, 1);
    }
    return family.empty() ? GenericFamily(r.pitchAndFamily) : Utf16ToUtf8(family);
}

bool AskFontconfig(const std::string& family, const FontRequest& r, FontFile& out) {
    FcConfig* config = FcConfigGetCurrent();
    if (config == nullptr) {
        return false;
    }
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return false;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(r.weight > 0 ? r.weight : 400));
    FcPatternAddInteger(pattern, FC_SLANT, r.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) {
        return false;
    }
    FcChar8* path = nullptr;
    int index = 0;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    if (found) {
        out.path = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) {
            out.index = index;
        }
    }
    FcPatternDestroy(match);
    return found;
}

} // namespace

bool MatchFontFile(const FontRequest& request, FontFile& file) {
    using Key = std::tuple<std::string, bool, bool, int>;
    // Distinct requests are few (a face name and style per text); the table is bounded anyway.
    constexpr size_t kMaxEntries = 1024;
    static std::map<Key, FontFile> known;
    // fontconfig's configuration is loaded once and handed back at exit.
    struct Library {
        bool ready = FcInit() == FcTrue;
        ~Library() {
            if (ready) {
                FcFini();
            }
        }
    };
    static Library library;
    if (!library.ready) {
        return false;
    }
    const std::string family = FamilyName(request);
    const bool bold = request.weight >= 600;
    const Key key{family, bold, request.italic, request.pitchAndFamily};
    const auto found = known.find(key);
    if (found != known.end()) {
        file = found->second;
        return true;
    }
    FontRequest normalised = request;
    normalised.weight = bold ? 700 : 400;
    FontFile answer;
    if (!AskFontconfig(family, normalised, answer)) {
        return false;
    }
    if (known.size() >= kMaxEntries) {
        known.clear();
    }
    known.emplace(key, answer);
    file = answer;
    return true;
}
