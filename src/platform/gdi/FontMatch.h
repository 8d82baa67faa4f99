// Which installed face file serves a requested family, weight and slant: fontconfig's answer,
// asked once per distinct request and then kept.
#pragma once

#include <string>

struct FontRequest {
    std::u16string family; // empty: the default family of the pitch and family bits
    int weight = 400;
    bool italic = false;
    int pitchAndFamily = 0; // LOGFONTW's lfPitchAndFamily
};

struct FontFile {
    std::string path;
    int index = 0;
};

// False when fontconfig offers no scalable face at all.
bool MatchFontFile(const FontRequest& request, FontFile& file);
