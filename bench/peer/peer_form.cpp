// The benchmark's peer: the demonstration's five-field form built on the ncurses form library,
// answering the same keys as closely as that library allows. It exists only so that the harness
// (bench/harness) can measure the same form, the same keys and the same screen on both programs.
//
// Layout, as in the demonstration: six lines of introduction on rows 2-7 from column 12; the
// fields on rows 10-14, prompt at column 12, value at column 41 between ':' delimiters.
//
// Keys: arrows, Home, End, Insert (toggles insert mode), Delete, Backspace, Ctrl-Y (clear to the
// end of the field), Up and Down between fields, Enter to the next field, Esc ends. Where the
// library's own request differs from the form routines, the peer composes requests to match, so
// that both programs end a key script with the same screen:
//   - Backspace blanks the character left of the cursor and nothing moves (not a shift left);
//   - Home goes to the first column of the field (not to the first non-blank);
//   - End goes to the last column of the field (not just past the last character);
//   - every field is entered in overwrite mode (the library's default is insert mode).
//   - the digits field right-justifies its value on leaving by the form routines' rule.
// Known differences that the benchmark scripts avoid: typing into a full field in insert mode
// is refused here (the form routines drop the last character), and leaving a field off either
// end of the form wraps here (the form routines end the read).
//
// The lone Esc is told from the start of a key sequence by the library's ESCDELAY, which the
// harness sets to 25 ms, the form routines' own wait.
#include <form.h>
#include <ncurses.h>

#include <array>
#include <cctype>
#include <clocale>
#include <string>
#include <string_view>

namespace {

constexpr int kEsc = 0x1B;
constexpr int kCtrlY = 0x19;
constexpr int kBackspace = 0x08;
constexpr int kDelete = 0x7F;  // what a terminal sends for Backspace
constexpr int kEnter = '\r';
constexpr int kLineFeed = '\n';

constexpr int kTextCol = 12;  // 1-based, as on the form's own screen
constexpr int kFirstTextRow = 2;

constexpr std::string_view kIntroduction[] = {
    "VELLUMIX by Dorvane.  Use at your own risk or gain.",
    "Programmers who know other screen tools will soon work out what is",
    "going on here.  If you are a frustrated programmer,",
    "you have found a good, cheap way to edit screen input.",
    "Confirm, Bell, and Delimiters can be specified, Readkey is",
    "set on leaving each field by a fixed convention of exit codes.",
};

enum class Kind { kAny, kAlpha, kUpper, kDigits, kDigitsRight };

struct SampleField {
  int row;  // 1-based
  std::string_view prompt;
  Kind kind;
  int width;
};

constexpr std::array<SampleField, 5> kFields = {{
    {10, "Accepts Unedited Input  --> ", Kind::kAny, 25},
    {11, "Accepts Alpha Only      --> ", Kind::kAlpha, 25},
    {12, "Forces Upper Case       --> ", Kind::kUpper, 25},
    {13, "Accepts Numeric Only    --> ", Kind::kDigits, 25},
    {14, "Numeric Right Justified --> ", Kind::kDigitsRight, 5},
}};

// Character checks of the field types. A field's whole value is never refused: the form routines
// check characters only, so a digits field may hold blanks between digits. The checks pass the
// blank too, because the library checks the blank that its own requests insert (REQ_INS_CHAR,
// used by RubOut). Typed characters are checked again by Refuses below: the blank, and in insert
// mode, where this library (6.4) lets a character through that its field type refuses.
bool AnyValue(FIELD*, const void*) {
  return true;
}
bool IsAlpha(int c) {
  return c >= 'A' && c <= 'z';
}
bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}
bool AlphaChar(int c, const void*) {
  return c == ' ' || IsAlpha(c);
}
bool DigitChar(int c, const void*) {
  return c == ' ' || IsDigit(c);
}

bool Refuses(Kind kind, int c) {
  switch (kind) {
    case Kind::kAlpha:
      return !IsAlpha(c);
    case Kind::kDigits:
    case Kind::kDigitsRight:
      return !IsDigit(c);
    default:
      return false;
  }
}

int CurrentIndex(FORM* form) {
  return field_index(current_field(form));
}

// Moves to the first column (the library's REQ_BEG_FIELD stops on the first non-blank).
void BeginningOfField(FORM* form) {
  form_driver(form, REQ_BEG_FIELD);
  while (form->curcol > 0 && form_driver(form, REQ_LEFT_CHAR) == E_OK) {
  }
}

// Moves to the last column of the current field: past the last character, then right to the end.
void EndOfField(FORM* form) {
  const int width = kFields[static_cast<std::size_t>(CurrentIndex(form))].width;
  form_driver(form, REQ_END_FIELD);
  while (form->curcol < width - 1 && form_driver(form, REQ_RIGHT_CHAR) == E_OK) {
  }
}

// Blanks the character left of the cursor and leaves the cursor on it: the characters right of
// it move left and back again, so nothing else changes, in either mode.
void RubOut(FORM* form) {
  if (form_driver(form, REQ_LEFT_CHAR) != E_OK) return;
  form_driver(form, REQ_DEL_CHAR);
  form_driver(form, REQ_INS_CHAR);
}

// The digits right-justified on leaving, as the form routines do it: everything from the first
// blank on is dropped and the rest moves to the right end. A value with no blank, or that begins
// with one, stays. (The library's own JUSTIFY_RIGHT only changes how the value is shown, and shows
// it left-justified again while it is edited.)
void RightJustify(FIELD* field) {
  std::string value = field_buffer(field, 0);
  const auto p = value.find(' ');
  if (p == std::string::npos || p == 0) return;
  value = std::string(value.size() - p, ' ') + value.substr(0, p);
  set_field_buffer(field, 0, value.c_str());
}

void ChangeField(FORM* form, int request) {
  FIELD* left = current_field(form);
  form_driver(form, request);
  form_driver(form, REQ_OVL_MODE);
  if (kFields[static_cast<std::size_t>(field_index(left))].kind == Kind::kDigitsRight)
    RightJustify(left);
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);

  FIELDTYPE* any = new_fieldtype(AnyValue, nullptr);
  FIELDTYPE* alpha = new_fieldtype(AnyValue, AlphaChar);
  FIELDTYPE* digits = new_fieldtype(AnyValue, DigitChar);

  std::array<FIELD*, kFields.size() + 1> fields{};
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    const SampleField& f = kFields[i];
    const int prompt_col = kTextCol - 1;
    const int value_col = prompt_col + static_cast<int>(f.prompt.size()) + 1;
    FIELD* field = new_field(1, f.width, f.row - 1, value_col, 0, 0);
    // No O_BLANK: typing in the first column must not clear the field.
    field_opts_off(field, O_BLANK);
    set_field_fore(field, A_BOLD);
    set_field_back(field, A_BOLD);
    switch (f.kind) {
      case Kind::kAny:
      case Kind::kUpper:
        set_field_type(field, any);
        break;
      case Kind::kAlpha:
        set_field_type(field, alpha);
        break;
      case Kind::kDigits:
        set_field_type(field, digits);
        break;
      case Kind::kDigitsRight:
        set_field_type(field, digits);
        break;
    }
    fields[i] = field;
  }

  FORM* form = new_form(fields.data());
  set_form_win(form, stdscr);
  set_form_sub(form, stdscr);
  // Posting the form clears its window, so the text around the fields comes after it.
  post_form(form);
  for (std::size_t i = 0; i < std::size(kIntroduction); ++i)
    mvaddstr(kFirstTextRow - 1 + static_cast<int>(i), kTextCol - 1, kIntroduction[i].data());
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    const SampleField& f = kFields[i];
    const int prompt_col = kTextCol - 1;
    const int value_col = prompt_col + static_cast<int>(f.prompt.size()) + 1;
    mvaddstr(f.row - 1, prompt_col, f.prompt.data());
    mvaddch(f.row - 1, value_col - 1, ':');
    mvaddch(f.row - 1, value_col + f.width, ':');
  }
  form_driver(form, REQ_OVL_MODE);
  pos_form_cursor(form);

  bool insert_mode = false;
  for (bool reading = true; reading;) {
    // getch refreshes the screen first; the library holds the refresh back while keys are
    // already waiting.
    const int ch = getch();
    switch (ch) {
      case kEsc:
        reading = false;
        break;
      case KEY_UP:
        ChangeField(form, REQ_PREV_FIELD);
        insert_mode = false;
        break;
      case KEY_DOWN:
      case kEnter:
      case kLineFeed:
      case KEY_ENTER:
        ChangeField(form, REQ_NEXT_FIELD);
        insert_mode = false;
        break;
      case KEY_LEFT:
        form_driver(form, REQ_LEFT_CHAR);
        break;
      case KEY_RIGHT:
        form_driver(form, REQ_RIGHT_CHAR);
        break;
      case KEY_HOME:
        BeginningOfField(form);
        break;
      case KEY_END:
        EndOfField(form);
        break;
      case KEY_IC:
        insert_mode = !insert_mode;
        form_driver(form, insert_mode ? REQ_INS_MODE : REQ_OVL_MODE);
        break;
      case KEY_DC:
        form_driver(form, REQ_DEL_CHAR);
        break;
      case KEY_BACKSPACE:
      case kBackspace:
      case kDelete:
        RubOut(form);
        break;
      case kCtrlY:
        form_driver(form, REQ_CLR_EOF);
        break;
      default:
        if (ch >= ' ' && ch <= '~') {
          const Kind kind = kFields[static_cast<std::size_t>(CurrentIndex(form))].kind;
          if (!Refuses(kind, ch)) form_driver(form, kind == Kind::kUpper ? std::toupper(ch) : ch);
        }
        break;
    }
  }

  unpost_form(form);
  free_form(form);
  for (FIELD* f : fields)
    if (f) free_field(f);
  free_fieldtype(any);
  free_fieldtype(alpha);
  free_fieldtype(digits);
  endwin();
  return 0;
}
