#include "platform/atl/Base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(uint32_t c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<int>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<int>(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0' + 52);
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool IsSpace(uint32_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

template <class Char> bool Decode(std::basic_string_view<Char> text, std::vector<uint8_t>* out) {
    if (out == nullptr)
        return false;
    out->clear();
    out->reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    int count = 0;   // sextets in the current group
    int padding = 0; // "=" seen; only more padding and white space may follow
    for (Char ch : text) {
        const auto c = static_cast<uint32_t>(ch);
        if (IsSpace(c))
            continue;
        if (c == '=') {
            if (count < 2 || count + padding >= 4) {
                out->clear();
                return false;
            }
            ++padding;
            continue;
        }
        const int v = ValueOf(c);
        if (v < 0 || padding > 0) {
            out->clear();
            return false;
        }
        group = (group << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            out->push_back(static_cast<uint8_t>(group >> 16));
            out->push_back(static_cast<uint8_t>(group >> 8));
            out->push_back(static_cast<uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    if (count == 0 && padding == 0)
        return true;
    // A last group of two or three sextets, padded to four.
    if (count < 2 || count + padding != 4) {
        out->clear();
        return false;
    }
    if (count == 2) {
        out->push_back(static_cast<uint8_t>(group >> 4));
    } else {
        out->push_back(static_cast<uint8_t>(group >> 10));
        out->push_back(static_cast<uint8_t>(group >> 2));
    }
    return true;
}

} // namespace

std::string Base64Encode(const void* data, size_t size, size_t lineLength) {
    const auto* p = static_cast<const uint8_t*>(data);
    std::string out;
    if (p == nullptr || size == 0)
        return out;
    out.reserve((size + 2) / 3 * 4 + (lineLength > 0 ? size / lineLength * 2 : 0));
    size_t column = 0;
    const auto put = [&](char c) {
        if (lineLength > 0 && column == lineLength) {
            out += "\r\n";
            column = 0;
        }
        out.push_back(c);
        ++column;
    };
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t g = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8) | p[i + 2];
        put(kAlphabet[(g >> 18) & 63]);
        put(kAlphabet[(g >> 12) & 63]);
        put(kAlphabet[(g >> 6) & 63]);
        put(kAlphabet[g & 63]);
    }
    if (i < size) {
        const bool two = i + 1 < size;
        const uint32_t g = (uint32_t{p[i]} << 16) | (two ? uint32_t{p[i + 1]} << 8 : 0);
        put(kAlphabet[(g >> 18) & 63]);
        put(kAlphabet[(g >> 12) & 63]);
        put(two ? kAlphabet[(g >> 6) & 63] : '=');
        put('=');
    }
    return out;
}

bool Base64Decode(std::string_view text, std::vector<uint8_t>* out) {
    return Decode(text, out);
}

bool Base64Decode(std::u16string_view text, std::vector<uint8_t>* out) {
    return Decode(text, out);
}
