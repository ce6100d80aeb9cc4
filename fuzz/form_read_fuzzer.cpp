// Fuzz target: a whole form read on the virtual console with an arbitrary key script.
//
// The input describes a form and the keys typed into it, read front to back:
//   flags      bit 0 Confirm, bit 1 Bell, bit 2 Delimiters, bits 3-5 the number of fields - 1,
//              bit 6 ExtendedChars
//   delimiter  the delimiter character, any byte
//   start      the field the read starts on (modulo the number of fields)
//   per field  row, column, prompt length, the prompt's bytes, width, picture, value kind, and
//              for value kind 1 the value's bytes
//   the rest   the key script (see NextKey)
// Fields sit on rows of their own, so that each row's cells belong to one field.
//
// While the read runs, every time a key is awaited, and when it ends:
//   - the cursor stands on the row of a field, inside its value columns;
//   - every cell outside the fields' value columns is as the declarations painted it (the prompt
//     an editor repaints is painted the same), and the value columns keep the field colours;
//   - since the last key, only the value columns of the field being edited, or of the field just
//     left, changed;
//   - a stored value keeps its width, cut only where the field runs past column 80, and holds only
//     characters that were in the declared value, a space, or typed within the picture's range;
//   - Esc leaves the stored value as it was when the field was entered;
//   - no bell rings unless Bell is on;
//   - the read ends by returning or, when the script runs out, by KeysExhausted, never otherwise.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.hpp"
#include "vellumix/console.hpp"
#include "vellumix/form.hpp"
#include "vellumix/keys.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix::fuzz {
namespace {

constexpr std::size_t kMaxKeys = 400;
constexpr int kMaxPrompt = 16;
// Widths up to this reach past column 80 from any start column.
constexpr int kWidthRange = 96;

constexpr std::array<std::string_view, 8> kPictures = {"9", "#", "A", "!", "", " ", "a", "AB"};

constexpr std::array<std::uint8_t, 6> kOrdinaryKeys = {key::kEnter, key::kEsc, key::kBackspace,
                                                       key::kCtrlY, key::kTab, 0};
// The scan codes the editor names, and those that upper-case onto them (or onto Ctrl-End).
constexpr std::array<std::uint8_t, 24> kNamedScans = {scan::kHome,
                                                      scan::kUp,
                                                      scan::kPgUp,
                                                      scan::kLeft,
                                                      scan::kRight,
                                                      scan::kEnd,
                                                      scan::kDown,
                                                      scan::kPgDn,
                                                      scan::kInsert,
                                                      scan::kDelete,
                                                      scan::kCtrlEnd,
                                                      85,
                                                      103,
                                                      104,
                                                      105,
                                                      107,
                                                      109,
                                                      111,
                                                      112,
                                                      113,
                                                      114,
                                                      115,
                                                      scan::kF1,
                                                      scan::kShiftTab};

struct Field {
  int row = 1;
  int col = 1;
  std::string prompt;
  std::string value;  // as declared
  std::string picture;
  int start_col = 1;  // first value column
  int end_col = 0;    // last value column, at most 80 (start_col - 1 when empty)

  bool InValue(int r, int c) const { return r == row && c >= start_col && c <= end_col; }
  std::size_t StoredWidth() const {
    return static_cast<std::size_t>(std::max(0, end_col - start_col + 1));
  }
  bool UpperCases() const { return picture.empty() || picture == "!"; }
  // Whether the picture takes the character `c`, with ExtendedChars on or off.
  bool Accepts(std::uint8_t c, bool extended) const {
    if (picture == "9" || picture == "#") return c >= '0' && c <= '9';
    if (picture == "A") {
      const bool letter = (c >= 128 && c <= 154) || (c >= 160 && c <= 165) || c == 225;
      return (c >= 'A' && c <= 'z') || (extended && letter);
    }
    return (c >= ' ' && c <= '~') || (extended && c >= 128 && c <= 254);
  }
};

// The small letters of code page 437 with their capitals there: what an upper-casing picture
// makes of a one-byte key with ExtendedChars on.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 8> kCapitals = {{{129, 154},
                                                                             {130, 144},
                                                                             {132, 142},
                                                                             {134, 143},
                                                                             {135, 128},
                                                                             {145, 146},
                                                                             {148, 153},
                                                                             {164, 165}}};

std::string NextKey(Input& in) {
  const std::uint8_t kind = in.Byte();
  const std::uint8_t p = in.Byte();
  switch (kind % 8) {
    case 0:
      return KeyOf(static_cast<std::uint8_t>(' ' + p % 95));  // printable
    case 1:
      return KeyOf(kOrdinaryKeys[p % kOrdinaryKeys.size()]);
    case 2:
      return ExtendedKey(kNamedScans[p % kNamedScans.size()]);
    case 3:
      return ExtendedKey(p);  // any scan code
    case 4:
      return KeyOf(p);  // any byte
    case 5:
      return std::string();  // a pause
    case 6:
      return in.Bytes(1 + p % 4);  // a malformed key string
    default:
      return KeyOf(static_cast<std::uint8_t>((p & 1 ? 'a' : '0') + p % 10));
  }
}

// The virtual console, checking the form's invariants each time the editor awaits a key.
class CheckingConsole : public VirtualConsole {
 public:
  CheckingConsole(const FormState& fs, const std::vector<Field>& fields)
      : fs_(fs), fields_(fields), visit_value_(fields.size() + 1), stored_(fields.size() + 1) {}

  // The screen as the declarations left it; the reference for every later check.
  void Declared() {
    declared_ = screen();
    last_ = screen();
    checking_ = true;
  }

  // The typed characters each field may hold, from the whole script.
  void Allow(const std::vector<std::string>& script) {
    allowed_.assign(fields_.size() + 1, {});
    for (std::size_t i = 1; i <= fields_.size(); ++i) {
      const Field& f = fields_[i - 1];
      std::set<std::uint8_t>& a = allowed_[i];
      a.insert(' ');
      for (unsigned char c : f.value) a.insert(c);
      const bool extended = fs_.ExtendedChars != 0;
      for (std::string k : script) {
        if (k.empty()) continue;
        auto c = static_cast<std::uint8_t>(k[0]);
        if (f.UpperCases() && c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 32);
        if (f.UpperCases() && extended && k.size() == 1)
          for (const auto& [small, capital] : kCapitals)
            if (c == small) c = capital;
        if (f.Accepts(c, extended)) a.insert(c);
      }
    }
  }

  // The read returned normally (`esc`: it ended with Esc) or the script ran out.
  void Finish(bool returned, bool esc) {
    // The field left last may have been repainted (right-justified) after its last key.
    if (current_ != 0) CheckCells(screen(), current_);
    if (current_ != 0 && (!returned || esc)) {
      const std::string& v = fs_.FieldValue[current_];
      if (v != visit_value_[current_])
        Fail("a field left with Esc or unfinished keeps its value",
             "field " + std::to_string(current_) + ": \"" + Escaped(v) + "\" was \"" +
                 Escaped(visit_value_[current_]) + "\"");
    } else if (current_ != 0) {
      stored_[current_] = true;
    }
    for (std::size_t i = 1; i <= fields_.size(); ++i) CheckValue(static_cast<int>(i));
    Check(fs_.Bell != 0 || Bells() == 0, "no bell rings with Bell off");
  }

 private:
  void BeforeKey() override {
    if (checking_) CheckScreen(screen());
  }

  VELLUMIX_FUZZ_NO_COVERAGE int FieldOnRow(int row) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
      if (fields_[i].row == row) return static_cast<int>(i + 1);
    return 0;
  }

  void CheckScreen(const Screen& s) {
    const int cur = FieldOnRow(s.CursorRow());
    if (cur == 0) Fail("the cursor stays on a field's row", "row " + std::to_string(s.CursorRow()));
    const Field& f = fields_[cur - 1];
    if (s.CursorColumn() < f.start_col || s.CursorColumn() > std::max(f.start_col, f.end_col))
      Fail("the cursor stays in the field's value columns",
           "field " + std::to_string(cur) + " column " + std::to_string(s.CursorColumn()));
    if (cur != current_) {
      // A new visit: the field left before it was stored.
      if (current_ != 0) {
        stored_[current_] = true;
        CheckValue(current_);
      }
      visit_value_[cur] = fs_.FieldValue[cur];
    }
    CheckCells(s, cur);
    current_ = cur;
    last_ = s;
  }

  // The cells against the declarations and the last key's screen, with field `cur` being edited.
  // Left out of the coverage the fuzzer steers by: it is the checker, not the code under test.
  VELLUMIX_FUZZ_NO_COVERAGE void CheckCells(const Screen& s, int cur) const {
    const std::uint8_t field_attr = MakeAttr(fs_.FieldFore, fs_.FieldBack);
    for (int r = 1; r <= kScreenRows; ++r) {
      const int owner = FieldOnRow(r);
      // Most rows hold no field and are the same as declared: one comparison settles them.
      if (owner == 0 &&
          std::memcmp(&s.At(r, 1), &declared_.At(r, 1), sizeof(Cell) * kScreenCols) == 0)
        continue;
      for (int c = 1; c <= kScreenCols; ++c) {
        const Cell& now = s.At(r, c);
        auto where = [&] { return "row " + std::to_string(r) + " column " + std::to_string(c); };
        if (owner == 0 || !fields_[owner - 1].InValue(r, c)) {
          if (now != declared_.At(r, c))
            Fail("cells outside the value columns are left alone", where());
          continue;
        }
        if (now.attr != field_attr) Fail("value columns keep the field colours", where());
        if (owner != cur && owner != current_ && now != last_.At(r, c))
          Fail("only the field being edited or just left changes", where());
      }
    }
  }

  void CheckValue(int i) {
    const Field& f = fields_[i - 1];
    const std::string& v = fs_.FieldValue[i];
    auto which = [&] { return "field " + std::to_string(i) + " \"" + Escaped(v) + "\""; };
    const std::size_t width = stored_[i] ? f.StoredWidth() : f.value.size();
    if (v.size() != width)
      Fail("the stored width never changes", which() + " expected width " + std::to_string(width));
    for (unsigned char c : v)
      if (allowed_[i].count(c) == 0)
        Fail("stored characters were typed in range or already there",
             which() + " holds code " + std::to_string(c));
  }

  const FormState& fs_;
  const std::vector<Field>& fields_;
  Screen declared_;
  Screen last_;
  bool checking_ = false;
  int current_ = 0;  // the field being edited, 0 before the first key
  std::vector<std::string> visit_value_;
  std::vector<bool> stored_;  // the field was left and stored at least once
  std::vector<std::set<std::uint8_t>> allowed_;
};

bool IsExitCode(int code) {
  const int base = code >= exitcode::kChangeMark ? code - exitcode::kChangeMark : code;
  static constexpr int kCodes[] = {0, 1, 4, 5, 6, 7, 12, 14, 15, 16};
  return std::find(std::begin(kCodes), std::end(kCodes), base) != std::end(kCodes);
}

void ReadOneForm(Input& in) {
  FormState fs;
  const std::uint8_t flags = in.Byte();
  fs.Confirm = flags & 1;
  fs.Bell = (flags >> 1) & 1;
  fs.Delimiters = (flags >> 2) & 1;
  fs.ExtendedChars = (flags >> 6) & 1;
  fs.Delimiter = std::string(1, static_cast<char>(in.Byte()));
  const int count = 1 + ((flags >> 3) & 7);
  std::int16_t start = static_cast<std::int16_t>(1 + in.Byte() % count);
  const int delim = fs.Delimiters ? 1 : 0;

  std::vector<Field> fields;
  std::set<int> rows;
  for (int i = 0; i < count; ++i) {
    Field f;
    f.row = 1 + in.Byte() % kScreenRows;
    while (rows.count(f.row)) f.row = f.row % kScreenRows + 1;
    rows.insert(f.row);
    const int col = 1 + in.Byte() % kScreenCols;
    f.prompt = in.Bytes(in.Byte() % kMaxPrompt);
    // The value starts on the screen: a prompt that left it no column is the host's mistake.
    f.col = std::min(col, kScreenCols - static_cast<int>(f.prompt.size()) - delim);
    const int width = in.Byte() % kWidthRange;
    f.picture = std::string(kPictures[in.Byte() % kPictures.size()]);
    if (in.Byte() % 2 == 1) {
      f.value = in.Bytes(static_cast<std::size_t>(width));
      f.value.resize(static_cast<std::size_t>(width), ' ');
    } else {
      f.value = std::string(static_cast<std::size_t>(width), ' ');
    }
    f.start_col = f.col + static_cast<int>(f.prompt.size()) + delim;
    f.end_col = std::min(f.start_col + width - 1, kScreenCols);
    fields.push_back(f);
  }
  std::vector<std::string> script;
  while (!in.Empty() && script.size() < kMaxKeys) script.push_back(NextKey(in));

  CheckingConsole vc(fs, fields);
  OpenScreenChannel();
  ClearScreen();
  for (const Field& f : fields)
    DeclareField(fs, static_cast<std::int16_t>(f.row), static_cast<std::int16_t>(f.col), f.prompt,
                 f.value, f.picture);
  vc.Declared();
  vc.Allow(script);
  vc.Feed(script);

  bool returned = false;
  try {
    ReadForm(fs, start);
    returned = true;
  } catch (const KeysExhausted&) {
    // The script ended before the read did: the expected end of most scripts.
  } catch (const ConsoleError& e) {
    Fail("no console error from a well-formed form", std::string(e.what()) + " " + e.where());
  }
  const bool esc = returned && fs.Readkey % exitcode::kChangeMark == exitcode::kEsc;
  if (returned) {
    Check(IsExitCode(fs.Readkey), "Readkey is an exit code", std::to_string(fs.Readkey));
    Check(start >= 0 && start <= count + 1, "the read ends on a field or just past one",
          std::to_string(start));
    Check(fs.FieldCount == 1, "a finished read leaves FieldCount at 1");
  }
  vc.Finish(returned, esc);
}

}  // namespace
}  // namespace vellumix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vellumix::fuzz::Input in(data, size);
  vellumix::fuzz::ReadOneForm(in);
  return 0;
}
