// Base64 (RFC 4648 alphabet, "=" padding), for pictures carried inside XML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// With lineLength > 0 the text is broken into lines of that many characters by CR LF (76 is
// the MIME length); 0 gives one line.
std::string Base64Encode(const void* data, size_t size, size_t lineLength = 0);
// Skips white space anywhere; false (and out cleared) for any other character outside the
// alphabet, misplaced padding or a length that does not end on a whole group.
bool Base64Decode(std::string_view text, std::vector<uint8_t>* out);
bool Base64Decode(std::u16string_view text, std::vector<uint8_t>* out);
