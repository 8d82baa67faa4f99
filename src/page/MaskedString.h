// Masked strings of the binary markup file: a u32 count of UTF-16 units that includes the NUL,
// then that many units, each XORed with the format's string mask (the NUL too, so no zero unit
// shows on disk). The face name of an element's font is masked with the same constant.
#pragma once

#include "element/BoundedText.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CRedIO;

// The format's 16-bit string mask: one constant, the same in every file, writer and reader.
constexpr uint16_t kMarkupStringMask = 0x9E37;

// XORs count units in place with the mask; twice restores the text.
void MaskText16(char16_t* units, size_t count);
// The count masked little-endian units stored at bytes, unmasked into units.
void UnmaskStored16(char16_t* units, const uint8_t* bytes, size_t count);

// Writes the count (characters plus 1) and a masked copy of the text and its NUL. The text ends
// at its first NUL.
void WriteMaskedString(CRedIO* stream, std::u16string_view text);
template <size_t N> void WriteMaskedString(CRedIO* stream, const char16_t (&field)[N]) {
    size_t length = 0;
    while (length < N && field[length] != 0)
        ++length;
    WriteMaskedString(stream, std::u16string_view(field, length));
}
template <size_t N> void WriteMaskedString(CRedIO* stream, const BoundedText<N>& field) {
    WriteMaskedString(stream, field.View());
}

// Writes count units masked, without a count or a NUL of their own (an element's text).
void WriteMaskedUnits(CRedIO* stream, const char16_t* units, size_t count);

// Reads a masked string into a fixed field of capacity units (NUL included). A longer text is
// read whole from the stream and cut to the field, ending with NUL. False when the string did not
// arrive whole or its last unit does not unmask to NUL (then with the last-error word 5); the
// field then holds an empty text. A count of 0 reads as an empty text.
bool ReadMaskedString(CRedIO* stream, char16_t* field, size_t capacity);
template <size_t N> bool ReadMaskedString(CRedIO* stream, char16_t (&field)[N]) {
    return ReadMaskedString(stream, field, N);
}
// The same into a bounded text: read through a field-sized scratch, so that it is cut and
// checked exactly as a fixed field is; the text then keeps only what it carries.
// A text that cannot be kept for want of memory refuses the record (last-error word 5).
bool ReadMaskedString(CRedIO* stream, BoundedTextStorage& field, char16_t* scratch,
                      size_t capacity);
template <size_t N> bool ReadMaskedString(CRedIO* stream, BoundedText<N>& field) {
    char16_t units[N];
    return ReadMaskedString(stream, field, units, N);
}
// Keeps what a reader put into a field-sized scratch (nothing when ok is false) in a bounded
// text; a text that cannot be kept for want of memory refuses the record. Answers ok, or false.
// With like, a text the same as like's shares its stored text.
bool KeepReadText(CRedIO* stream, BoundedTextStorage& field, const char16_t* scratch,
                  size_t capacity, bool ok, const BoundedTextStorage* like = nullptr);
// A masked string into a bounded text, sharing like's stored text when the text read is the same
// (compared where it lies in the read buffer when it can be).
bool ReadMaskedString(CRedIO* stream, BoundedTextStorage& field, char16_t* scratch, size_t capacity,
                      const BoundedTextStorage& like);
template <size_t N>
bool ReadMaskedString(CRedIO* stream, BoundedText<N>& field, const BoundedTextStorage& like) {
    char16_t units[N];
    return ReadMaskedString(stream, field, units, N, like);
}

// Reads a masked string of any length into a heap string (replacing an earlier one); the text
// ends at its first NUL. False, with the string absent, when it did not arrive whole or does not
// end with a NUL.
bool ReadMaskedStringAlloc(CRedIO* stream, std::optional<std::u16string>& text);
