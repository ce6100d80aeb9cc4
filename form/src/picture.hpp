// What a field's picture lets be typed, and how it cases a key: the editor's rules for the
// characters of a key, with FormState's ExtendedChars off (printable ASCII only) or on (code
// page 437's characters from 128 to 254 too).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellumix::detail {

// Whether the picture upper-cases the keys typed into its field: "!" and the empty picture.
bool UpperCases(std::string_view picture);

// A key string upper-cased as a field of an upper-casing picture takes it. Every byte "a" to "z"
// becomes "A" to "Z", the second byte of an extended key included (so that Ctrl-Left, NUL + "s",
// arrives as Delete, NUL + "S"). With extended_chars, a one-byte key that is a small letter of
// code page 437 with a capital there becomes that capital (ä 132 to Ä 142); the second byte of an
// extended key is a scan code, never a character, and is not touched by these pairs.
void UpperCaseKey(std::string& key, bool extended_chars);

// Whether a field of `picture` accepts the character `code`; the picture is compared as a whole
// string. "9" and "#": the digits 48 to 57. "A": 65 to 122 ("A" to "z", with the six codes
// between "Z" and "a"), and with extended_chars the letters of code page 437 (IsCp437Letter).
// Any other picture: 32 to 126, and with extended_chars 128 to 254.
bool Accepts(std::string_view picture, std::uint8_t code, bool extended_chars);

// Whether a byte of code page 437 above 127 is a letter as picture "A" takes it: the accented
// Latin letters 128 to 154 (Ç ü é ... Ö Ü) and 160 to 165 (á í ó ú ñ Ñ), and ß, 225. Not the
// Greek of 224 to 238 (α Γ π Σ σ µ τ Φ Θ Ω δ φ ε), which stand in the code page as mathematical
// signs and are too few to write Greek with; nor ƒ (159), there as the florin's sign among the
// currencies, ª and º (166, 167), ordinal marks, or ⁿ (252), an exponent.
bool IsCp437Letter(std::uint8_t code);

// The capital of a small letter of code page 437 above 127, where the code page has it (ü to Ü,
// é to É, ä to Ä, å to Å, ç to Ç, æ to Æ, ö to Ö, ñ to Ñ); any other byte as it is.
std::uint8_t Cp437Capital(std::uint8_t code);

}  // namespace vellumix::detail
