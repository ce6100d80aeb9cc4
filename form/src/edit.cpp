// The field editor. The screen is the edit buffer: every change is written to the field's row at
// once, the cursor column is the editing position, and the value is read back from the cells when
// the field is left. The editor keeps no copy of the text and never writes outside its row, nor
// outside the value's columns except to repaint the prompt on entry.
#include <algorithm>
#include <string_view>
#include <vector>

#include "editor_keys.hpp"
#include "field_check.hpp"
#include "picture.hpp"
#include "vellumix/console.hpp"
#include "vellumix/form.hpp"
#include "vellumix/keys.hpp"

namespace vellumix {
namespace {

constexpr int kHidden = 0;
constexpr int kShown = 1;

// Shift-F2. Ctrl-End's scan code, 117, is the letter 'u': where the picture upper-cases keys it
// arrives as 'U', 85, which is Shift-F2's. So that Ctrl-End means the same in every field,
// Shift-F2 leaves like Ctrl-End in every field too.
constexpr std::uint8_t kShiftF2 = scan::kShiftF1 + 1;

// What a key does to the visit of the field.
enum class AfterKey {
  kStay,     // the field is still being edited
  kLeave,    // the field is left and its value stored; Readkey holds the exit code
  kAbandon,  // the field is left without storing its value (Esc); Readkey holds the code
};

// Everything one call of EditField works with.
struct Edit {
  FormState& fs;
  int row;
  int start_col;  // column of the value's first character
  int end_col;    // column of its last character, at most 80; start_col - 1 for an empty value
  const std::string& picture;
  bool extended_chars;  // FormState's ExtendedChars as the visit began
  bool insert_mode = false;
  std::int16_t changed_mark = 0;

  // The field has no columns: nothing may be written into it.
  bool Empty() const { return end_col < start_col; }
  int Cursor() const { return CursorColumn(); }
  // The last column the cursor may stand on: end_col, or start_col when there is none.
  int LastCursorCol() const { return std::max(end_col, start_col); }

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

// Value of picture "9" on leaving: everything from the first space on is dropped and the rest is
// moved to the right end, the width kept. A value with no space, or that begins with one, stays.
bool RightJustify(std::string& value) {
  const auto p = value.find(' ');
  if (p == std::string::npos || p == 0) return false;
  value = std::string(value.size() - p, ' ') + value.substr(0, p);
  return true;
}

// Leaves the field, its value to be stored, with exit code `code`.
AfterKey Leave(Edit& e, std::int16_t code) {
  e.fs.Readkey = code;
  return AfterKey::kLeave;
}

template <std::int16_t kCode>
AfterKey LeaveWith(Edit& e) {
  return Leave(e, kCode);
}

// Passing the end of the field with exit code `code`: the bell when Bell is on; then the field
// is left, or with Confirm on the cursor stays on its last column.
AfterKey PassEnd(Edit& e, std::int16_t code) {
  if (e.fs.Bell) Beep();
  e.fs.Readkey = code;
  if (!e.fs.Confirm) return AfterKey::kLeave;
  Locate(e.row, e.LastCursorCol());
  return AfterKey::kStay;
}

// Ctrl-Y: spaces from the cursor to the end of the field.
AfterKey ClearToEnd(Edit& e) {
  if (e.Empty()) return AfterKey::kStay;
  const int cur = e.Cursor();
  std::string work = e.Cells(e.start_col, cur - 1);
  work.resize(static_cast<std::size_t>(e.end_col - e.start_col + 1), ' ');
  e.Repaint(work, cur);
  return AfterKey::kStay;
}

// Left: one column left; from the first column it backs out of the field.
AfterKey MoveLeft(Edit& e) {
  const int cur = e.Cursor();
  if (cur <= e.start_col) return Leave(e, exitcode::kBackOut);
  Locate(e.row, cur - 1);
  return AfterKey::kStay;
}

// Right: one column right; from the last column it passes the end of the field.
AfterKey MoveRight(Edit& e) {
  const int cur = e.Cursor();
  if (cur >= e.end_col) return PassEnd(e, exitcode::kRightPast);
  Locate(e.row, cur + 1);
  return AfterKey::kStay;
}

AfterKey MoveHome(Edit& e) {
  Locate(e.row, e.start_col);
  return AfterKey::kStay;
}

AfterKey MoveEnd(Edit& e) {
  Locate(e.row, e.LastCursorCol());
  return AfterKey::kStay;
}

// Delete: the characters right of the cursor move one column left; the last becomes a space.
AfterKey DeleteAtCursor(Edit& e) {
  if (e.Empty()) return AfterKey::kStay;
  const int cur = e.Cursor();
  e.Repaint(e.Cells(e.start_col, cur - 1) + e.Cells(cur + 1, e.end_col) + ' ', cur);
  return AfterKey::kStay;
}

// Insert: overwrite and insert mode change places; the cursor is shown where it stands.
AfterKey ToggleInsert(Edit& e) {
  e.insert_mode = !e.insert_mode;
  Locate(e.row, e.Cursor(), kShown);
  return AfterKey::kStay;
}

// Backspace: from the first column it backs out of the field; elsewhere the character left of
// the cursor becomes a space and the cursor stands on it, nothing to its right moving.
AfterKey RubOut(Edit& e) {
  const int left = e.Cursor() - 1;
  if (left < e.start_col) return Leave(e, exitcode::kBackOut);
  Locate(e.row, left);
  WriteGlyphs(" ");
  Locate(e.row, left);
  return AfterKey::kStay;
}

// Esc: the field is left without storing what this visit typed, the change mark kept.
AfterKey Abandon(Edit& e) {
  e.fs.Readkey = static_cast<std::int16_t>(exitcode::kEsc + e.changed_mark);
  return AfterKey::kAbandon;
}

// A character the picture accepts, written at the cursor.
AfterKey Accept(Edit& e, char ch) {
  if (e.Empty()) {
    // No column to hold it: nothing is written and nothing changes. In overwrite mode the
    // character still passes the end of the field; insert mode never ends a field.
    return e.insert_mode ? AfterKey::kStay : PassEnd(e, exitcode::kTypedPast);
  }
  e.changed_mark = exitcode::kChangeMark;
  const int cur = e.Cursor();
  if (!e.insert_mode) {
    WriteGlyphs(std::string(1, ch));
    if (cur >= e.end_col) return PassEnd(e, exitcode::kTypedPast);
    Locate(e.row, cur + 1);
    return AfterKey::kStay;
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
  return AfterKey::kStay;
}

// A key as a row of the table names it: an ordinary key by its code, an extended key by its
// scan code.
struct KeyName {
  bool extended;
  std::uint8_t code;
  bool Matches(const std::string& k) const {
    if (extended) return IsExtendedKey(k) && static_cast<std::uint8_t>(k[1]) == code;
    return k.size() == 1 && static_cast<std::uint8_t>(k[0]) == code;
  }
};
constexpr KeyName Ordinary(std::uint8_t code) {
  return {false, code};
}
constexpr KeyName Extended(std::uint8_t scan_code) {
  return {true, scan_code};
}

// Whether a key sets the visit's change mark, whatever it then does to the text.
enum class Mark { kNone, kSet };

struct KeyRow {
  std::string_view name;  // the key as the host guide's table of keys names it
  KeyName key;
  Mark mark;
  AfterKey (*action)(Edit&);
};

// The editor's keys, in order. A key, already upper-cased where the picture asks for it, is
// looked up from the top; the first row that names it sets the change mark if its mark says so,
// and acts. A key no row names is typed when its first byte is in the picture's range (see
// HandleKey), and otherwise ignored; a typed character sets the mark as it is written (Accept).
constexpr KeyRow kKeyRows[] = {
    {"Enter", Ordinary(key::kEnter), Mark::kNone, LeaveWith<exitcode::kEnter>},
    {"Ctrl-Y", Ordinary(key::kCtrlY), Mark::kSet, ClearToEnd},
    {"Down", Extended(scan::kDown), Mark::kNone, LeaveWith<exitcode::kDown>},
    {"Up", Extended(scan::kUp), Mark::kNone, LeaveWith<exitcode::kUp>},
    {"PgDn", Extended(scan::kPgDn), Mark::kNone, LeaveWith<exitcode::kPgDn>},
    {"PgUp", Extended(scan::kPgUp), Mark::kNone, LeaveWith<exitcode::kPgUp>},
    {"Ctrl-End", Extended(scan::kCtrlEnd), Mark::kNone, LeaveWith<exitcode::kCtrlEnd>},
    {"Shift-F2", Extended(kShiftF2), Mark::kNone, LeaveWith<exitcode::kCtrlEnd>},
    {"Left", Extended(scan::kLeft), Mark::kNone, MoveLeft},
    {"Right", Extended(scan::kRight), Mark::kNone, MoveRight},
    {"Home", Extended(scan::kHome), Mark::kNone, MoveHome},
    {"End", Extended(scan::kEnd), Mark::kNone, MoveEnd},
    {"Delete", Extended(scan::kDelete), Mark::kSet, DeleteAtCursor},
    {"Insert", Extended(scan::kInsert), Mark::kNone, ToggleInsert},
    {"Backspace", Ordinary(key::kBackspace), Mark::kNone, RubOut},
    {"Esc", Ordinary(key::kEsc), Mark::kNone, Abandon},
};

AfterKey HandleKey(Edit& e, const std::string& k) {
  for (const KeyRow& row : kKeyRows) {
    if (!row.key.Matches(k)) continue;
    if (row.mark == Mark::kSet) e.changed_mark = exitcode::kChangeMark;
    return row.action(e);
  }
  // An extended key that no row names starts with 0, below every picture's range, and so is
  // ignored.
  if (k.empty()) return AfterKey::kStay;
  const auto code = static_cast<std::uint8_t>(k[0]);
  if (detail::Accepts(e.picture, code, e.extended_chars)) return Accept(e, static_cast<char>(code));
  return AfterKey::kStay;
}

}  // namespace

std::vector<std::string_view> EditorKeyNames() {
  std::vector<std::string_view> names;
  for (const KeyRow& row : kKeyRows) names.push_back(row.name);
  return names;
}

namespace detail {

void EditFieldIn(FormState& fs, std::int16_t row, std::int16_t col, const std::string& prompt,
                 std::string& value, const std::string& picture, bool enter_ends) {
  fs.Readkey = 0;
  // Refused before the prompt is repainted, as DeclareField refuses it: a field whose value
  // would start past column 80 (there is nowhere to put the cursor), a delimiter that is not
  // one byte, colours outside the palette, channel 1 closed.
  CheckField(fs, row, col, prompt);
  SetColor(fs.PromptFore, fs.PromptBack);
  Locate(row, col, kHidden);
  WriteGlyphs(prompt);
  // The value starts after the prompt and the opening delimiter. Computed from the prompt's
  // length rather than read from the cursor, which stops on column 80.
  const int start_col = ValueStartCol(fs, col, prompt);
  const int end_col = std::min(start_col + static_cast<int>(value.size()) - 1, kScreenCols);
  Edit e{fs, row, start_col, end_col, picture, fs.ExtendedChars != 0};
  const bool upper_cases = UpperCases(picture);

  SetColor(fs.FieldFore, fs.FieldBack);
  Locate(row, start_col, kHidden);
  WriteGlyphs(value.substr(0, static_cast<std::size_t>(std::max(0, end_col - start_col + 1))));
  Locate(row, start_col, kShown);

  // The console is told of the field once per visit, and that no field is being edited once the
  // keys have left it (an error thrown meanwhile is reported, which says so itself). The prompt
  // takes one column per byte, from `col`.
  EditingField({row, col, col + static_cast<int>(prompt.size()) - 1, start_col, end_col, picture,
                enter_ends});

  AfterKey after = AfterKey::kStay;
  while (after == AfterKey::kStay) {
    std::string k = WaitKey();
    if (upper_cases) UpperCaseKey(k, e.extended_chars);
    after = HandleKey(e, k);
  }
  EndEditing();
  if (after == AfterKey::kAbandon) {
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

}  // namespace detail

void EditField(FormState& fs, std::int16_t row, std::int16_t col, const std::string& prompt,
               std::string& value, const std::string& picture) {
  try {
    detail::EditFieldIn(fs, row, col, prompt, value, picture, /*enter_ends=*/true);
  } catch (const ConsoleError& e) {
    throw e.InCall("EditField" + detail::AtRowCol(row, col));
  }
}

}  // namespace vellumix
