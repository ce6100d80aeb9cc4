// The field editor, driven key by key on the virtual console.
#include <gtest/gtest.h>

#include <ostream>

#include "support/key_names.hpp"
#include "vellumix/console.hpp"
#include "vellumix/form.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix {
namespace {

using key_names::Script;

// One field at row 5, column 1, prompt "P": with delimiters the value starts in column 3.
constexpr std::int16_t kRow = 5;
constexpr std::int16_t kCol = 1;
const std::string kPrompt = "P";

struct Settings {
  std::int16_t confirm = 0;
  std::int16_t bell = 0;
  std::int16_t delimiters = 1;
  std::int16_t extended_chars = 0;
};

struct EditResult {
  std::int16_t readkey;
  std::string stored;  // the value after the call
  std::string shown;   // the value's columns on the screen after the call
  int cursor;          // the cursor's column after the call
  unsigned bells;
};

struct EditCase {
  const char* name;
  std::string picture;
  std::string initial;
  std::string keys;
  Settings settings;
  EditResult want;
};

// Declares the field, edits it with the script, and checks that nothing but the field's row
// changed and that the row holds exactly prompt, delimiters and the value's columns.
EditResult RunEdit(const EditCase& c) {
  VirtualConsole vc(Script(c.keys));
  FormState fs;
  fs.Confirm = c.settings.confirm;
  fs.Bell = c.settings.bell;
  fs.Delimiters = c.settings.delimiters;
  fs.ExtendedChars = c.settings.extended_chars;
  OpenScreenChannel();
  ClearScreen();
  DeclareField(fs, kRow, kCol, kPrompt, c.initial, c.picture);
  std::string value = c.initial;
  EditField(fs, kRow, kCol, kPrompt, value, c.picture);

  EXPECT_EQ(vc.KeysLeft(), 0u) << "the field was left before the script ended";
  const std::string delim = c.settings.delimiters ? ":" : "";
  const std::size_t start = kPrompt.size() + delim.size();
  const std::string row = vc.RowText(kRow);
  const std::string shown = row.substr(start, c.initial.size());
  std::string painted = kPrompt + delim + shown + delim;
  painted.resize(kScreenCols, ' ');
  EXPECT_EQ(row, painted) << "the editor wrote outside its field";
  for (int r = 1; r <= kScreenRows; ++r) {
    if (r == kRow) continue;
    EXPECT_EQ(vc.RowText(r), std::string(kScreenCols, ' ')) << "row " << r;
  }
  return {fs.Readkey, value, shown, vc.CursorColumn(), vc.Bells()};
}

const Settings kConfirmBell{1, 1, 1};
const Settings kBellOnly{0, 1, 1};
const Settings kNoDelimiters{0, 0, 0};

// clang-format off
const EditCase kCases[] = {
  // Leaving keys, with and without the change mark.
  {"EnterUntouched",        " ", "abcde", "<Enter>",          {}, {16, "abcde", "abcde", 3, 0}},
  {"EscAfterTyping",        " ", "abcde", "xy<Esc>",          {}, {268, "abcde", "xycde", 5, 0}},
  {"EscUntouched",          " ", "abcde", "<Esc>",            {}, {12, "abcde", "abcde", 3, 0}},
  {"EscAfterCtrlY",         " ", "abcde", "<Ctrl-Y><Esc>",     {}, {268, "abcde", "     ", 3, 0}},
  {"EscAfterDelete",        " ", "abcde", "<Del><Esc>",       {}, {268, "abcde", "bcde ", 3, 0}},
  {"Up",                    " ", "abcde", "<Up>",             {}, {4, "abcde", "abcde", 3, 0}},
  {"Down",                  " ", "abcde", "<Down>",           {}, {5, "abcde", "abcde", 3, 0}},
  {"PgUp",                  " ", "abcde", "<PgUp>",           {}, {6, "abcde", "abcde", 3, 0}},
  {"PgDnChanged",           " ", "abcde", "x<PgDn>",          {}, {263, "xbcde", "xbcde", 4, 0}},
  {"CtrlEndChanged",        " ", "abcde", "z<Ctrl-End>",       {}, {270, "zbcde", "zbcde", 4, 0}},
  {"ShiftF2LikeCtrlEnd",    " ", "abcde", "<x:85>",           {}, {14, "abcde", "abcde", 3, 0}},
  {"CtrlEndWithDigitsPic",  "#", "12345", "<x:117>",          {}, {14, "12345", "12345", 3, 0}},
  {"LeftInFirstColumn",     " ", "abcde", "x<Left><Left>",    {}, {256, "xbcde", "xbcde", 3, 0}},
  {"BackspaceFirstChanged", " ", "abcde", "<Del><BS>",        {}, {256, "bcde ", "bcde ", 3, 0}},
  {"BackspaceFirstColumn",  " ", "abcde", "<BS>",             {}, {0, "abcde", "abcde", 3, 0}},
  {"RightFromLastColumn",   " ", "abcde", "<End><Right>",     {}, {1, "abcde", "abcde", 7, 0}},
  {"RightPastChanged",      " ", "abcde", "x<End><Right>",    {}, {257, "xbcde", "xbcde", 7, 0}},
  {"DownChanged",           " ", "abcde", "<Ctrl-Y><Down>",    {}, {261, "     ", "     ", 3, 0}},
  {"PgUpChanged",           " ", "abcde", "<End><Del><PgUp>", {}, {262, "abcd ", "abcd ", 7, 0}},
  {"TypedIntoLastColumn",   " ", "     ", "abcde",            {}, {271, "abcde", "abcde", 8, 0}},
  {"TypedPastRingsBell",    " ", "     ", "abcde",            kBellOnly, {271, "abcde", "abcde", 8, 1}},
  // Confirm keeps the cursor in the last column; the key that finally leaves sets Readkey.
  {"ConfirmTyping",         " ", "     ", "abcdefg<Enter>",   kConfirmBell, {272, "abcdg", "abcdg", 7, 3}},
  {"ConfirmRight",          " ", "abcde", "<End><Right><Enter>", kConfirmBell, {16, "abcde", "abcde", 7, 1}},
  // Cursor moves.
  {"HomeEndLeft",           " ", "abcde", "<End><Left><Home>Z<Enter>", {}, {272, "Zbcde", "Zbcde", 4, 0}},
  {"RightThenType",         " ", "abcde", "<Right>Z<Enter>",  {}, {272, "aZcde", "aZcde", 5, 0}},
  {"UnnamedKeyIgnored",     " ", "abcde", "<F1><x:200><Enter>", {}, {16, "abcde", "abcde", 3, 0}},
  // Clearing, deleting, rubbing out.
  {"CtrlYFromFirstColumn",  " ", "abcde", "<Ctrl-Y><Enter>",   {}, {272, "     ", "     ", 3, 0}},
  {"CtrlYFromMiddle",       " ", "abcde", "<Right><Right><Ctrl-Y><Enter>", {}, {272, "ab   ", "ab   ", 5, 0}},
  {"DeleteLastColumn",      " ", "abcde", "<End><Del><Enter>", {}, {272, "abcd ", "abcd ", 7, 0}},
  {"DeleteMiddle",          " ", "abcde", "<Right><Del><Enter>", {}, {272, "acde ", "acde ", 4, 0}},
  {"BackspaceRubsOutLeft",  " ", "abcde", "<Right><Right><Right><BS><Enter>", {}, {16, "ab de", "ab de", 5, 0}},
  {"BackspaceInsertNoMark", " ", "abcde", "<Right><BS><Ins><Enter>", {}, {16, " bcde", " bcde", 3, 0}},
  // Insert mode.
  {"InsertMiddle",          " ", "abcde", "<Ins><Right>X<Enter>", {}, {272, "aXbcd", "aXbcd", 5, 0}},
  {"InsertLastColumn",      " ", "abcde", "<Ins><End>X<Enter>", {}, {272, "abcdX", "abcdX", 7, 0}},
  {"InsertNeverEnds",       " ", "abc",   "<Ins>xyzw<Enter>", kBellOnly, {272, "xyw", "xyw", 5, 0}},
  {"InsertTogglesBack",     " ", "abcde", "<Ins><Ins>X<Enter>", {}, {272, "Xbcde", "Xbcde", 4, 0}},
  // Pictures.
  {"NineJustifies",         "9", "     ", "42<Enter>",        {}, {272, "   42", "   42", 8, 0}},
  {"NineDropsAfterSpace",   "9", "1 2  ", "<Enter>",          {}, {16, "    1", "    1", 8, 0}},
  {"NineNoSpace",           "9", "12345", "<Enter>",          {}, {16, "12345", "12345", 3, 0}},
  {"NineLeadingSpace",      "9", " 12  ", "<Enter>",          {}, {16, " 12  ", " 12  ", 3, 0}},
  {"NineJustifiesOnEsc",    "9", "     ", "4<Esc>",           {}, {268, "     ", "4    ", 4, 0}},
  {"NineJustifiesOnUp",     "9", "     ", "4<Up>",            {}, {260, "    4", "    4", 8, 0}},
  {"HashNoJustify",         "#", "42   ", "<Enter>",          {}, {16, "42   ", "42   ", 3, 0}},
  {"HashRefusesLetters",    "#", "     ", "a-4<Enter>",       {}, {272, "4    ", "4    ", 4, 0}},
  {"AlphaRange",            "A", "     ", " 1[_{z<Enter>",    {}, {272, "[_z  ", "[_z  ", 6, 0}},
  {"BangUpperCases",        "!", "     ", "a<Enter>",         {}, {272, "A    ", "A    ", 4, 0}},
  {"BangCtrlLeftDeletes",   "!", "abcde", "<Right><x:115><Enter>", {}, {272, "acde ", "acde ", 4, 0}},
  {"BangAltF1IsUp",         "!", "abcde", "<x:104>",          {}, {4, "abcde", "abcde", 3, 0}},
  {"BangAltF10IsPgDn",     "!", "abcde", "<x:115><x:113>",   {}, {263, "bcde ", "bcde ", 3, 0}},
  {"HashIgnoresAltF1",      "#", "12345", "<x:104><Enter>",   {}, {16, "12345", "12345", 3, 0}},
  {"EmptyPictureUpper",     "",  "     ", "b~<Enter>",        {}, {272, "B~   ", "B~   ", 5, 0}},
  {"SpacePictureKeepsCase", " ", "     ", "b~<Enter>",        {}, {272, "b~   ", "b~   ", 5, 0}},
  {"LowerAIsPrintable",     "a", "     ", "1 z<Enter>",       {}, {272, "1 z  ", "1 z  ", 6, 0}},
  {"TwoLettersPrintable",   "AB", "     ", "1 z<Enter>",      {}, {272, "1 z  ", "1 z  ", 6, 0}},
  {"ControlKeysIgnored",    " ", "abcde", "<c:1><Tab><c:127><Enter>", {}, {16, "abcde", "abcde", 3, 0}},
  // Without delimiters the value starts right after the prompt.
  {"NoDelimiters",          " ", "abcde", "<End>X",           kNoDelimiters, {271, "abcdX", "abcdX", 7, 0}},
};
// clang-format on

// A failing case is reported by its name rather than by its bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

class EditFieldTable : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditFieldTable, LeavesWithCodeValueScreenAndCursor) {
  const EditCase& c = GetParam();
  const EditResult got = RunEdit(c);
  EXPECT_EQ(got.readkey, c.want.readkey);
  EXPECT_EQ(got.stored, c.want.stored);
  EXPECT_EQ(got.shown, c.want.shown);
  EXPECT_EQ(got.cursor, c.want.cursor);
  EXPECT_EQ(got.bells, c.want.bells);
}

// Every key of the table is ASCII or an extended key: with ExtendedChars on, each does exactly
// what it does with it off.
TEST_P(EditFieldTable, SameWithExtendedCharsOn) {
  EditCase c = GetParam();
  c.settings.extended_chars = 1;
  const EditResult got = RunEdit(c);
  EXPECT_EQ(got.readkey, c.want.readkey);
  EXPECT_EQ(got.stored, c.want.stored);
  EXPECT_EQ(got.shown, c.want.shown);
  EXPECT_EQ(got.cursor, c.want.cursor);
  EXPECT_EQ(got.bells, c.want.bells);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditFieldTable, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(EditField, SetUpRepaintsPromptShowsValueAndCursor) {
  VirtualConsole vc;  // no keys: the editor stops at its first wait
  FormState fs;
  OpenScreenChannel();
  DeclareField(fs, kRow, kCol, "Name", "ab", " ");
  fs.PromptFore = 2;  // the prompt is repainted in the colours in force now
  fs.FieldFore = 4;
  std::string value = "xy";  // the value handed in is what is painted
  EXPECT_THROW(EditField(fs, kRow, kCol, "Name", value, " "), KeysExhausted);
  EXPECT_EQ(vc.RowText(kRow).substr(0, 8), "Name:xy:");
  EXPECT_EQ(vc.ForeAt(kRow, 1), 2);
  EXPECT_EQ(vc.ForeAt(kRow, 5), 7) << "delimiters are not repainted";
  EXPECT_EQ(vc.ForeAt(kRow, 6), 4);
  EXPECT_EQ(vc.CursorRow(), kRow);
  EXPECT_EQ(vc.CursorColumn(), 6);
  EXPECT_TRUE(vc.CursorVisible());
}

TEST(EditField, LeavesPromptColoursSet) {
  for (const char* keys : {"<Enter>", "<Esc>", "4<Enter>"}) {
    VirtualConsole vc(Script(keys));
    FormState fs;
    fs.PromptFore = 3;
    fs.PromptBack = 1;
    fs.FieldFore = 14;
    OpenScreenChannel();
    std::string value = "   ";
    EditField(fs, kRow, kCol, kPrompt, value, "9");
    EXPECT_EQ(ActiveScreen().CurrentAttr(), MakeAttr(3, 1)) << keys;
  }
}

TEST(EditField, CursorMovesKeepVisibility) {
  // The cursor shown on entry stays shown through a move.
  VirtualConsole vc(Script("<Right><Pause>"));
  FormState fs;
  OpenScreenChannel();
  std::string value = "abc";
  EXPECT_THROW(EditField(fs, kRow, kCol, kPrompt, value, " "), KeysExhausted);
  EXPECT_TRUE(vc.CursorVisible());
  EXPECT_EQ(vc.CursorColumn(), 4);
}

// A field whose value reaches column 80: it passes its end there like anywhere else.
TEST(EditField, LastColumnIsColumn80) {
  struct Case {
    Settings settings;
    std::string keys;
    std::int16_t readkey;
    std::string stored;
    int cursor;
    unsigned bells;
  };
  const Case cases[] = {
      {{}, "<End>X", 271, "abcdefghX", 80, 0},
      {kConfirmBell, "<End>XY<Enter>", 272, "abcdefghY", 80, 2},
      {kConfirmBell, "<End><Right><Right><Enter>", 16, "abcdefghi", 80, 2},
      {{}, "<End><Ins>X<Enter>", 272, "abcdefghX", 80, 0},
  };
  for (const Case& c : cases) {
    VirtualConsole vc(Script(c.keys));
    FormState fs;
    fs.Confirm = c.settings.confirm;
    fs.Bell = c.settings.bell;
    OpenScreenChannel();
    // Prompt at 70, delimiter at 71, value in 72..80: the closing delimiter does not fit.
    std::string value = "abcdefghi";
    DeclareField(fs, kRow, 70, "P", value, " ");
    EditField(fs, kRow, 70, "P", value, " ");
    EXPECT_EQ(fs.Readkey, c.readkey) << c.keys;
    EXPECT_EQ(value, c.stored) << c.keys;
    EXPECT_EQ(vc.CursorColumn(), c.cursor) << c.keys;
    EXPECT_EQ(vc.Bells(), c.bells) << c.keys;
    EXPECT_EQ(vc.RowText(kRow + 1), std::string(kScreenCols, ' ')) << "spilled onto the next row";
  }
}

// A value longer than the room left on its row is cut at column 80; nothing spills or scrolls.
TEST(EditField, ValuePastColumn80IsCut) {
  VirtualConsole vc(Script("<End>Z<Enter>"));
  FormState fs;
  OpenScreenChannel();
  ClearScreen();
  std::string value = "0123456789ABCDEF";  // 16 wide from column 72: only 9 columns fit
  DeclareField(fs, 25, 70, "P", value, " ");
  EditField(fs, 25, 70, "P", value, " ");
  EXPECT_EQ(value, "01234567Z");
  EXPECT_EQ(fs.Readkey, 271);
  EXPECT_EQ(vc.RowText(25).substr(69), "P:01234567Z");
  EXPECT_EQ(vc.RowText(24), std::string(kScreenCols, ' ')) << "the screen scrolled";
}

// A right-justified field on the bottom rows is repainted in place.
TEST(EditField, JustifiedOnBottomRowsDoesNotScroll) {
  for (const std::int16_t row : {std::int16_t{24}, std::int16_t{25}}) {
    VirtualConsole vc(Script("42<Enter>"));
    FormState fs;
    OpenScreenChannel();
    ClearScreen();
    Locate(1, 1);
    WriteText("top");
    std::string value(5, ' ');
    DeclareField(fs, row, 1, "N", value, "9");
    EditField(fs, row, 1, "N", value, "9");
    EXPECT_EQ(value, "   42");
    EXPECT_EQ(vc.RowText(row).substr(0, 8), "N:   42:") << row;
    EXPECT_EQ(vc.RowText(1).substr(0, 3), "top") << row;
  }
}

// The change mark, key by key: each key of the editor pressed once in an untouched field, then Esc
// for the keys that stay in it. Ctrl-Y and Delete set the mark, whether or not the text changes;
// no other key does, Backspace and Insert included.
TEST(EditField, ChangeMarkByKey) {
  struct Case {
    const char* keys;
    std::int16_t readkey;
  };
  const Case cases[] = {
      {"<Enter>", 16},
      {"<Ctrl-Y><Esc>", 268},
      {"<Down>", 5},
      {"<Up>", 4},
      {"<PgDn>", 7},
      {"<PgUp>", 6},
      {"<Ctrl-End>", 14},
      {"<x:85>", 14},
      {"<Right><Left><Esc>", 12},
      {"<Right><Esc>", 12},
      {"<End><Home><Esc>", 12},
      {"<End><Esc>", 12},
      {"<Del><Esc>", 268},
      {"<Ins><Esc>", 12},
      {"<Right><BS><Esc>", 12},
      {"<Esc>", 12},
      {"<End><Ctrl-Y><Esc>", 268},
  };
  for (const Case& c : cases) {
    VirtualConsole vc(Script(c.keys));
    FormState fs;
    OpenScreenChannel();
    std::string value = "abcde";
    EditField(fs, kRow, kCol, kPrompt, value, " ");
    EXPECT_EQ(fs.Readkey, c.readkey) << c.keys;
  }
}

// An empty value has no column: nothing is written, insert mode does not run away, and the keys
// that move on or end still work.
TEST(EditField, EmptyValue) {
  struct Case {
    Settings settings;
    std::string keys;
    std::int16_t readkey;
    unsigned bells;
  };
  const Case cases[] = {
      {{}, "x", 15, 0},                    // typing passes the end at once
      {kConfirmBell, "xy<Enter>", 16, 2},  // and stays there with Confirm
      {{}, "<Ins>xyz<Home><End><Right>", 1, 0},
      {kBellOnly, "<Ins>xyz<Enter>", 16, 0},  // insert mode never ends nor rings
      {{}, "<Del><Ctrl-Y><Enter>", 272, 0},
      {{}, "<BS>", 0, 0},
      {{}, "<Left>", 0, 0},
      {{}, "<Down>", 5, 0},
      {{}, "<Esc>", 12, 0},
  };
  for (const Case& c : cases) {
    VirtualConsole vc(Script(c.keys));
    FormState fs;
    fs.Confirm = c.settings.confirm;
    fs.Bell = c.settings.bell;
    OpenScreenChannel();
    std::string value;
    DeclareField(fs, kRow, kCol, "P", value, " ");
    EditField(fs, kRow, kCol, "P", value, " ");
    EXPECT_EQ(fs.Readkey, c.readkey) << c.keys;
    EXPECT_EQ(value, "") << c.keys;
    EXPECT_EQ(vc.Bells(), c.bells) << c.keys;
    EXPECT_EQ(vc.RowText(kRow).substr(0, 4), "P:: ") << c.keys;
    EXPECT_EQ(vc.CursorColumn(), 3) << c.keys;
  }
}

// Bytes that would be console controls in plain text are painted as glyphs, so the columns line
// up, and an untouched value comes back byte for byte, NUL included.
TEST(EditField, ValueWithControlBytesRoundTrips) {
  const std::string declared{'a', '\t', '\x07', '\r', '\0', '\x1B', 'z'};
  {
    VirtualConsole vc(Script("<Enter>"));
    FormState fs;
    OpenScreenChannel();
    std::string value = declared;
    DeclareField(fs, kRow, kCol, "P", value, " ");
    EditField(fs, kRow, kCol, "P", value, " ");
    EXPECT_EQ(value, declared);
    EXPECT_EQ(vc.Bells(), 0u);
    EXPECT_EQ(ActiveScreen().At(kRow, 10).ch, ':') << "closing delimiter out of place";
  }
  {
    // Editing around them keeps every other byte in its column.
    VirtualConsole vc(Script("<End><Left>Q<Home><Del><Enter>"));
    FormState fs;
    OpenScreenChannel();
    std::string value = declared;
    DeclareField(fs, kRow, kCol, "P", value, " ");
    EditField(fs, kRow, kCol, "P", value, " ");
    EXPECT_EQ(value, (std::string{'\t', '\x07', '\r', '\0', 'Q', 'z', ' '}));
  }
}

TEST(EditField, PositionOutsideScreenIsConsoleError) {
  VirtualConsole vc(Script("<Enter>"));
  FormState fs;
  OpenScreenChannel();
  std::string value = "abc";
  EXPECT_THROW(EditField(fs, 26, 1, "P", value, " "), ConsoleError);
  // A prompt that leaves no room for the value on its row.
  EXPECT_THROW(EditField(fs, 1, 79, "PP", value, " "), ConsoleError);
}

}  // namespace
}  // namespace vellumix
