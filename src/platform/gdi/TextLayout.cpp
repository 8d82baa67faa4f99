#include "platform/gdi/TextLayout.h"

#include "platform/gdi/Text.h"

namespace {

TextLine TakePrefixes(std::u16string_view raw) {
    TextLine line;
    line.text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'&') {
            line.text += raw[i];
            continue;
        }
        if (i + 1 >= raw.size()) {
            break;
        }
        ++i;
        if (raw[i] != u'&') {
            line.marked.push_back(line.text.size());
        }
        line.text += raw[i];
    }
    return line;
}

TextLine MakeLine(std::u16string_view raw, UINT format) {
    if ((format & DT_NOPREFIX) != 0) {
        return TextLine{std::u16string(raw), {}};
    }
    return TakePrefixes(raw);
}

} // namespace

std::vector<TextLine> SplitTextLines(std::u16string_view text, UINT format) {
    std::vector<TextLine> lines;
    if (text.empty()) {
        return lines;
    }
    if ((format & DT_SINGLELINE) != 0) {
        lines.push_back(MakeLine(text, format));
        return lines;
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') {
            ++end;
        }
        lines.push_back(MakeLine(text.substr(start, end - start), format));
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() &&
            text[end + 1] == u'\n') {
            ++end;
        }
        start = end + 1;
    }
    return lines;
}
