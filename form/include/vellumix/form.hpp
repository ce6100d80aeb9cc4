// Form entry routines: declare fields, read the form, fetch the values.
//
// A host fills in the settings of one FormState, opens channel 1 on the screen, sets FieldCount
// to 0, and then:
//
//   DeclareField(fs, 10, 12, "Name --> ", std::string(25, ' '), "!");   // paints the field
//   std::int16_t first = 1;
//   ReadForm(fs, first);                                                // the user edits
//   FetchValue(fs, name);                                               // values come back
//   // fs.Readkey tells how the read ended (the exit codes below, plus kChangeMark if changed)
//
// A host's mistake is a console error (ConsoleError, console_error.hpp) that names the routine,
// the field and the console operation that failed; each routine below says what it refuses, and
// beyond that the routines check nothing.
//
// Threads: the routines draw on and read keys from the one console of the process (console.hpp),
// which one thread at a time drives; a FormState belongs to that thread while a routine runs.
// Nothing here locks.
//
// Text: prompts, the delimiter and values are code page 437 bytes, one per column. A host that
// holds UTF-8 converts on the way in and out with Utf8ToCp437 and Cp437ToUtf8 (cp437.hpp).
//
// The guide for a host is docs/host.md, with the tables of the pictures
// (docs/host.md#pictures), of the keys in a field (docs/host.md#keys-in-a-field) and of the exit
// codes (docs/host.md#exit-codes-and-the-change-mark).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vellumix/console_error.hpp"

namespace vellumix {

// Capacity of the field table.
inline constexpr int kMaxFields = 256;

// Exit codes that EditField leaves in Readkey: which key left the field, and so where ReadForm
// goes next (docs/host.md#exit-codes-and-the-change-mark).
namespace exitcode {
inline constexpr std::int16_t kBackOut = 0;       // Left or Backspace in the first column
inline constexpr std::int16_t kRightPast = 1;     // Right on the last column
inline constexpr std::int16_t kUp = 4;            // Up arrow
inline constexpr std::int16_t kDown = 5;          // Down arrow
inline constexpr std::int16_t kPgUp = 6;          // PgUp
inline constexpr std::int16_t kPgDn = 7;          // PgDn
inline constexpr std::int16_t kEsc = 12;          // Esc: the value is not stored
inline constexpr std::int16_t kCtrlEnd = 14;      // Ctrl-End
inline constexpr std::int16_t kTypedPast = 15;    // a character typed into the last column
inline constexpr std::int16_t kEnter = 16;        // Enter
inline constexpr std::int16_t kChangeMark = 256;  // added when the field was changed
}  // namespace exitcode

// Readkey taken apart: the exit code of the visit that ended the read (one of exitcode above).
//
// - `readkey`: a Readkey, with the change mark or without it.
constexpr std::int16_t ExitCodeOf(std::int16_t readkey) {
  return readkey >= exitcode::kChangeMark
             ? static_cast<std::int16_t>(readkey - exitcode::kChangeMark)
             : readkey;
}
// Whether the visit that ended the read carries the change mark.
//
// - `readkey`: a Readkey.
constexpr bool HasChangeMark(std::int16_t readkey) {
  return readkey >= exitcode::kChangeMark;
}

// Pictures: which characters a field accepts. As listed with ExtendedChars off; with it on, see
// FormState::ExtendedChars. The table: docs/host.md#pictures.
namespace picture {
inline constexpr std::string_view kNumericJustified = "9";  // digits; right-justified on leaving
inline constexpr std::string_view kNumeric = "#";           // digits
inline constexpr std::string_view kAlpha = "A";             // codes 65 ("A") to 122 ("z")
inline constexpr std::string_view kUpper = "!";             // printable, letters upper-cased
// Any other picture accepts printable codes 32 to 126; the empty picture upper-cases like "!".
}  // namespace picture

// One column of the field table, indexed by field number 1 to 256. Any other index is the
// console error "Subscript out of range": nothing is read or written outside the table.
template <typename T>
class FieldArray {
 public:
  // The entry of field i.
  //
  // - `i`: the field's number, 1 to 256.
  T& operator[](int i) { return items_[Check(i)]; }
  const T& operator[](int i) const { return items_[Check(i)]; }

 private:
  static std::size_t Check(int i);
  std::array<T, kMaxFields + 1> items_{};  // index 0 is never used
};

template <typename T>
std::size_t FieldArray<T>::Check(int i) {
  if (i < 1 || i > kMaxFields)
    throw ConsoleError(kSubscriptOutOfRange, "field table(" + std::to_string(i) + ")",
                       "fields are numbered 1 to " + std::to_string(kMaxFields));
  return static_cast<std::size_t>(i);
}

// The one record that all form routines share. The host assigns the settings before the first
// declaration; the defaults are those of the demonstration program.
struct FormState {
  std::int16_t PromptFore = 7;  // colours of prompts and delimiters: foreground 0-31
  std::int16_t PromptBack = 0;  // and background 0-15
  std::int16_t FieldFore = 15;  // colours of values: foreground 0-31
  std::int16_t FieldBack = 0;   // and background 0-15
  std::int16_t Readkey = 0;     // exit code of the last field edit
  std::int16_t Confirm = 0;     // on: passing a field's end keeps the cursor in the field
  std::int16_t Bell = 0;        // on: ring the bell whenever a field's end is passed
  std::int16_t Delimiters = 1;  // on: show Delimiter before and after every value
  std::string Delimiter = ":";  // one code page 437 byte: Utf8ToCp437("│") for a UTF-8 one
  // On: code page 437's characters beyond ASCII may be typed too. Off (the default), the
  // pictures accept printable ASCII only, as listed under `picture`. On:
  //   - "9" and "#" still accept the digits 0 to 9, and nothing else;
  //   - "A" accepts codes 65 to 122 and the code page's letters: 128 to 154 (Ç ü é â ä à å ç ê ë
  //     è ï î ì Ä Å É æ Æ ô ö ò û ù ÿ Ö Ü), 160 to 165 (á í ó ú ñ Ñ) and ß (225). Its Greek
  //     (224 to 238), which stands there for mathematical signs, is not taken for letters, nor
  //     are ƒ, ª, º and ⁿ;
  //   - every other picture accepts 32 to 126 and 128 to 254 (not 127, the house glyph, nor 255,
  //     the no-break space, which looks like padding);
  //   - "!" and the empty picture upper-case a typed small letter that has its capital in the
  //     code page: ü Ü, é É, ä Ä, å Å, ç Ç, æ Æ, ö Ö, ñ Ñ; any other (â, ß...) stays as typed.
  // A typed character reaches the editor as its code page 437 byte, one byte per key: on a UTF-8
  // terminal "ö" arrives as 148. Read at the start of every EditField.
  std::int16_t ExtendedChars = 0;
  // While declaring: the number of declared fields. After ReadForm: the next field to fetch.
  std::int16_t FieldCount = 0;

  FieldArray<std::int16_t> FieldRow;     // row of the prompt, 1-25
  FieldArray<std::int16_t> FieldCol;     // column of the prompt, 1-80
  FieldArray<std::string> FieldPrompt;   // painted in the prompt colours
  FieldArray<std::string> FieldValue;    // the value; its length is the field's width
  FieldArray<std::string> FieldPicture;  // one character, see `picture`
};

// Appends a field to the table (FieldCount + 1) with copies of every argument and paints it at
// (row, col): the prompt, the opening delimiter, the value in the field colours, the closing
// delimiter. Leaves the prompt colours set and the cursor just after the last character painted;
// the cursor's visibility is unchanged. Waits for nothing. A value that runs past column 80 is
// cut there. Refused with a console error, before anything is painted or stored (the table and
// FieldCount stay as they were): a position off the screen, a prompt that puts the value's first
// column past 80, a colour outside the palette, a Delimiter that is not one byte while Delimiters
// is on, channel 1 closed, a 257th field.
//
// - `fs`: the form: the field becomes its field FieldCount + 1, painted in its colours, with its
//   Delimiter when Delimiters is on.
// - `row`, `col`: where the prompt begins: row 1 to 25, column 1 to 80. The value follows the
//   prompt (and the opening delimiter) on the same row.
// - `prompt`: the text before the value, code page 437 bytes; may be empty.
// - `value`: the value the field starts with; its length is the field's width, for good.
// - `picture`: one character, what may be typed (docs/host.md#pictures).
void DeclareField(FormState& fs, std::int16_t row, std::int16_t col, const std::string& prompt,
                  const std::string& value, const std::string& picture);

// Lets the user edit one field in place until a key leaves it; Readkey gets the exit code (plus
// kChangeMark when the field was changed). `value` is updated from the screen unless the field
// was left with Esc. Leaves the prompt colours set. Refuses what DeclareField refuses, before it
// paints.
//
// - `fs`: the form's settings and colours; Readkey is set when the field is left.
// - `row`, `col`: where the field's prompt begins, as declared.
// - `prompt`: the prompt, painted again when the field is entered.
// - `value`: the field's value: its text is what the field shows first, and what it holds when
//   it is left (unless with Esc); its length, the field's width, never changes.
// - `picture`: what may be typed, as declared (docs/host.md#pictures).
void EditField(FormState& fs, std::int16_t row, std::int16_t col, const std::string& prompt,
               std::string& value, const std::string& picture);

// Reads the form from field `current` on, one EditField per visit, until an ending key (PgUp,
// PgDn, Esc, Ctrl-End) or until the read runs off either end: Enter, Down and the passes past a
// field's end go to the next field; Up and backing out of the first column go to the previous
// one. `current` is left at the field that ended the read (or 0, or FieldCount + 1); Readkey
// holds that visit's exit code; FieldCount is set to 1, ready for FetchValue. A start field
// outside 1 to FieldCount is the console error "Subscript out of range", and so is a read that
// reaches a field never declared: FieldCount past the form, as the fetches leave it (one past the
// last field) when the form is read again without setting FieldCount back.
//
// - `fs`: the declared form; FieldCount is the number of its fields when the read starts.
// - `current`: the number of the field the read starts in, 1 to FieldCount; left at the field
//   where the read ended.
void ReadForm(FormState& fs, std::int16_t& current);

// Copies the value of field FieldCount into `variable` and advances FieldCount. After ReadForm,
// one call per declared field in the order of declaration gives every value back; fetching past
// field 256 is the console error "Subscript out of range".
//
// - `fs`: the form after ReadForm; its FieldCount is the field fetched, and moves on by one.
// - `variable`: gets the field's value, code page 437 bytes at the field's width.
void FetchValue(FormState& fs, std::string& variable);

// A field's value as a host program holds text: converted to UTF-8 (Cp437ToUtf8, cp437.hpp),
// with its trailing spaces removed, and for a right-justified numeric field (picture "9") its
// leading spaces too. Byte 0 shows as a blank and counts as a space: a value declared as
// std::string(5, '\0') gives "". `value` is what FetchValue gave back and `picture` the field's
// picture. Spaces inside the value are kept (a byte 0 there as a space). The field itself is
// untouched: FetchValue still gives the value back exactly as the field holds it, at the field's
// width.
//
//   FetchValue(fs, raw);
//   std::string name = ValueText(raw, "!");
//
// - `value`: a value as FetchValue gave it, code page 437 bytes.
// - `picture`: the field's picture; with "9" the leading spaces go too.
std::string ValueText(std::string_view value, std::string_view picture);

}  // namespace vellumix
