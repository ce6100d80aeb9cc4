// The field editor. The screen is the edit buffer: every change is written to the field's row at
// once, the cursor column is the editing position, and the value is read back from the cells when
// the field is left. The editor keeps no copy of the text and never writes outside its row, nor
// outside the value's columns except to repaint the prompt on entry.
#include <algorithm>

#include "vellumix/console.hpp"
#include "vellumix/form.hpp"
#include "vellumix/keys.hpp"

namespace vellumix {
namespace {

constexpr int kHidden = 0;
constexpr int kShown = 1;

// Everything one call of EditField works with.
struct Edit {
  FormState& fs;
  int row;
  int start_col;  // column of the value's first character
  int end_col;    // column of its last character, at most 80; start_col - 1 for an empty value
  bool insert_mode = false;
  std::int16_t changed_mark = 0;

  // The field has no columns: nothing may be written into it.
  bool Empty() const { return end_col < start_col; }
  int Cursor() const { return CursorColumn(); }

  // The cell bytes of columns [from, to] of the field's row, exactly as held.
  std::string Cells(int from, int to) const {
    std::string out;
    for (int c = from; c <= to; ++c) out += static_cast<char>(CellByte(row, c));
    return out;
  }
  // Writes work from start_col with the cursor hidden, then shows the cursor on `cursor`.
  void Repaint(const std::string& work, int cursor) {
    Locate(row, start_col, kHidden);
    WriteGlyphs(work);
    Locate(row, cursor, kShown);
  }
};

bool UpperCases(const std::string& pic) { return pic.empty() || pic == picture::kUpper; }

void UpperCase(std::string& k) {
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// The range of accepted character codes for a picture, compared as a whole string.
std::pair<int, int> AcceptedRange(const std::string& pic) {
  if (pic == picture::kNumericJustified || pic == picture::kNumeric) return {'0', '9'};
  if (pic == picture::kAlpha) return {'A', 'z'};
  return {' ', '~'};
}

// Value of picture "9" on leaving: everything from the first space on is dropped and the rest is
// moved to the right end, the width kept. A value with no space, or that begins with one, stays.
bool RightJustify(std::string& value) {
  const auto p = value.find(' ');
  if (p == std::string::npos || p == 0) return false;
  value = std::string(value.size() - p, ' ') + value.substr(0, p);
  return true;
}

// Passing the end of the field with exit code `code`. Returns true when the field is left.
bool EndOfField(Edit& e, std::int16_t code) {
  if (e.fs.Bell) Beep();
  e.fs.Readkey = code;
  if (!e.fs.Confirm) return true;
  Locate(e.row, std::max(e.end_col, e.start_col));
  return false;
}

// Ctrl-Y: spaces from the cursor to the end of the field.
void ClearToEnd(Edit& e) {
  e.changed_mark = exitcode::kChangeMark;
  if (e.Empty()) return;
  const int cur = e.Cursor();
  std::string work = e.Cells(e.start_col, cur - 1);
  work.resize(static_cast<std::size_t>(e.end_col - e.start_col + 1), ' ');
  e.Repaint(work, cur);
}

// Delete: the characters right of the cursor move one column left; the last becomes a space.
void DeleteAtCursor(Edit& e) {
  e.changed_mark = exitcode::kChangeMark;
  if (e.Empty()) return;
  const int cur = e.Cursor();
  e.Repaint(e.Cells(e.start_col, cur - 1) + e.Cells(cur + 1, e.end_col) + ' ', cur);
}

// Backspace away from the first column: the character left of the cursor becomes a space and the
// cursor stands on it; nothing to its right moves.
void RubOut(Edit& e) {
  const int left = e.Cursor() - 1;
  Locate(e.row, left);
  WriteGlyphs(" ");
  Locate(e.row, left);
}

// A character within the picture's range. Returns true when the field is left.
bool Accept(Edit& e, char ch) {
  if (e.Empty()) {
    // No column to hold it: nothing is written and nothing changes. In overwrite mode the
    // character still passes the end of the field; insert mode never ends a field.
    return e.insert_mode ? false : EndOfField(e, exitcode::kTypedPast);
  }
  e.changed_mark = exitcode::kChangeMark;
  const int cur = e.Cursor();
  if (!e.insert_mode) {
    WriteGlyphs(std::string(1, ch));
    if (cur >= e.end_col) return EndOfField(e, exitcode::kTypedPast);
    Locate(e.row, cur + 1);
    return false;
  }
  // Insert: from the cursor on, the characters move one column right and the last one is lost;
  // in the last column the typed character replaces the one there.
  std::string work;
  if (cur >= e.end_col) {
    work = e.Cells(e.start_col, e.end_col - 1) + ch;
  } else {
    work = e.Cells(e.start_col, cur - 1) + ch + e.Cells(cur, e.end_col - 1);
  }
  Locate(e.row, e.start_col);
  WriteGlyphs(work);
  Locate(e.row, cur >= e.end_col ? e.end_col : cur + 1);
  return false;
}

enum class Outcome { kStay, kStore, kAbandon };

Outcome Leave(FormState& fs, std::int16_t code) {
  fs.Readkey = code;
  return Outcome::kStore;
}

Outcome StoreIf(bool left) { return left ? Outcome::kStore : Outcome::kStay; }

// One key, already upper-cased where the picture asks for it, against the editor's rows in
// order; the first that matches acts.
Outcome HandleKey(Edit& e, const std::string& k, int low, int high) {
  using namespace exitcode;
  FormState& fs = e.fs;
  const bool ext = IsExtendedKey(k);
  const auto sc = ext ? static_cast<std::uint8_t>(k[1]) : std::uint8_t{0};
  const auto code = k.empty() ? std::uint8_t{0} : static_cast<std::uint8_t>(k[0]);
  const bool single = k.size() == 1;
  const int cur = e.Cursor();

  if (single && code == key::kEnter) return Leave(fs, kEnter);
  if (single && code == key::kCtrlY) return ClearToEnd(e), Outcome::kStay;
  if (ext && sc == scan::kDown) return Leave(fs, kDown);
  if (ext && sc == scan::kUp) return Leave(fs, kUp);
  if (ext && sc == scan::kPgDn) return Leave(fs, kPgDn);
  if (ext && sc == scan::kPgUp) return Leave(fs, kPgUp);
  // Ctrl-End, and whatever else upper-cases to the same string (scan 85, Shift-F2).
  if (ext && (sc == 'U' || sc == 'u')) return Leave(fs, kCtrlEnd);
  if (ext && sc == scan::kLeft) {
    if (cur <= e.start_col) return Leave(fs, kBackOut);
    Locate(e.row, cur - 1);
    return Outcome::kStay;
  }
  if (ext && sc == scan::kRight) {
    if (cur >= e.end_col) return StoreIf(EndOfField(e, kRightPast));
    Locate(e.row, cur + 1);
    return Outcome::kStay;
  }
  if (ext && sc == scan::kHome) return Locate(e.row, e.start_col), Outcome::kStay;
  if (ext && sc == scan::kEnd) return Locate(e.row, std::max(e.end_col, e.start_col)), Outcome::kStay;
  if (ext && sc == scan::kDelete) return DeleteAtCursor(e), Outcome::kStay;
  if (ext && sc == scan::kInsert) {
    e.insert_mode = !e.insert_mode;
    Locate(e.row, cur, kShown);
    return Outcome::kStay;
  }
  if (single && code == key::kBackspace) {
    if (cur <= e.start_col) return Leave(fs, kBackOut);
    RubOut(e);
    return Outcome::kStay;
  }
  if (single && code == key::kEsc) {
    fs.Readkey = static_cast<std::int16_t>(kEsc + e.changed_mark);
    return Outcome::kAbandon;
  }
  // Anything else: accepted when its first byte is in the picture's range. An extended key that
  // no row names starts with 0 and so is ignored.
  if (!k.empty() && code >= low && code <= high) return StoreIf(Accept(e, static_cast<char>(code)));
  return Outcome::kStay;
}

}  // namespace

void EditField(FormState& fs, std::int16_t row, std::int16_t col, const std::string& prompt,
               std::string& value, const std::string& picture) {
  fs.Readkey = 0;
  SetColor(fs.PromptFore, fs.PromptBack);
  Locate(row, col, kHidden);
  WriteGlyphs(prompt);
  // The value starts after the prompt and the opening delimiter. Computed from the prompt's
  // length rather than read from the cursor, which stops on column 80: a prompt that leaves no
  // room for the value puts start_col past 80, and the console refuses the move below.
  const int start_col = col + static_cast<int>(prompt.size()) + (fs.Delimiters ? 1 : 0);
  const int end_col = std::min(start_col + static_cast<int>(value.size()) - 1, kScreenCols);
  Edit e{fs, row, start_col, end_col};
  const auto [low, high] = AcceptedRange(picture);
  const bool upper_cases = UpperCases(picture);

  SetColor(fs.FieldFore, fs.FieldBack);
  Locate(row, start_col, kHidden);
  WriteGlyphs(value.substr(0, static_cast<std::size_t>(std::max(0, end_col - start_col + 1))));
  Locate(row, start_col, kShown);

  Outcome outcome;
  do {
    std::string k = WaitKey();
    if (upper_cases) UpperCase(k);
    outcome = HandleKey(e, k, low, high);
  } while (outcome == Outcome::kStay);
  if (outcome == Outcome::kAbandon) {
    // The abandoned text stays on the screen; the value keeps what it held on entry.
    SetColor(fs.PromptFore, fs.PromptBack);
    return;
  }

  value = e.Empty() ? std::string() : e.Cells(start_col, end_col);
  fs.Readkey = static_cast<std::int16_t>(fs.Readkey + e.changed_mark);
  if (picture == picture::kNumericJustified && RightJustify(value)) {
    Locate(row, start_col, kHidden);
    WriteGlyphs(value);
  }
  SetColor(fs.PromptFore, fs.PromptBack);
}

}  // namespace vellumix
