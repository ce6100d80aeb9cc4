// The command line of vellumix-form: options in any order, field options bound to the --field
// before them, text checked for what the screen can show, then the layout worked out and checked
// as a whole. Nothing here touches the terminal.
#include "form_args.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "cli_text.hpp"
#include "vellumix/cp437.hpp"
#include "vellumix/form.hpp"
#include "vellumix/screen.hpp"

namespace vellumix::cli {
namespace {

// Turns the words of a command line into a FormSpec ready to run, or into a message about the
// first fault met. One table describes the options and serves the parser, the help text and the
// list of names. ParseArgs starts Parser::Run, which hands each option word to Take; Take judges
// what it can on the spot and stores it in raw fields and in the form. Whatever depends on options
// still to come waits for Finish: contradictions, positions, names, overlaps. Text for the screen
// is held in code page 437, one byte to a column, so string sizes serve as widths. After a usage
// error the words are scanned once more for the output format alone.
constexpr char kSpace = ' ';
// The palette: foregrounds 0-15, and 16-31 for the same blinking; backgrounds 0-15 (8-15 show as
// 0-7).
constexpr int kMaxFore = 31;
constexpr int kMaxBack = 15;
// A number on the command line has at most this many digits, which keeps it far from overflow.
constexpr std::size_t kMaxDigits = 6;
// Where --help begins the text of each option.
constexpr std::size_t kHelpColumn = 24;

// Each value has its own case in the switch of Parser::Take, which has no default. An option added
// here therefore needs a row in kOptions to be found and a case in Take to have an effect.
enum class Id {
  kField,
  kWidth,
  kPicture,
  kValue,
  kAt,
  kName,
  kRequired,
  kPattern,
  kMessage,
  kTitle,
  kHints,
  kNoHints,
  kConfirm,
  kAutoAdvance,
  kBell,
  kAscii,
  kDelimiter,
  kNoDelimiters,
  kColors,
  kStart,
  kFormat,
  kNull,
  kKeepSpaces,
  kPrintReadkey,
  kAnswers,
  kHelp,
  kVersion,
};

// Where an option belongs: --field itself, the options of the --field before them, and the
// options of the whole form.
enum class Group { kField, kOfField, kOfForm };

// One row of the table below. Take reads from it whether a word takes an argument and whether a
// --field must come first; HelpText prints from the same row, so parsing and help cannot disagree
// on either.
struct Option {
  std::string_view name;  // without the leading "--"
  Id id;
  std::string_view arg;  // the argument's name in --help; empty: the option takes none
  Group group;
  // A line feed in the text starts a new line in --help; HelpText adds the indent, so the text
  // itself carries none.
  std::string_view help;
};

// clang-format off
constexpr Option kOptions[] = {
  {"field",         Id::kField,        "PROMPT",      Group::kField,   "begin a field with this prompt"},
  {"width",         Id::kWidth,        "N",           Group::kOfField, "columns of the value, 1 to 78 (20)"},
  {"picture",       Id::kPicture,      "P",           Group::kOfField, "what may be typed (a space):\n"
                                                                       "9 digits, right-justified on leaving; # digits;\n"
                                                                       "A letters; ! upper-cased; any other: printable"},
  {"value",         Id::kValue,        "TEXT",        Group::kOfField, "the value to start from, cut to the width"},
  {"at",            Id::kAt,           "ROW,COL",     Group::kOfField, "where the prompt begins (default: one row below\n"
                                                                       "the field before, or 3,3 for the first)"},
  {"name",          Id::kName,         "NAME",        Group::kOfField, "the value's name for --format shell and json\n"
                                                                       "(FIELD1, FIELD2...)"},
  {"required",      Id::kRequired,     "",            Group::kOfField, "the read does not end while the field is empty"},
  {"pattern",       Id::kPattern,      "ERE",         Group::kOfField, "a value, unless empty, must match this extended\n"
                                                                       "regular expression (^ and $ for the whole value)"},
  {"message",       Id::kMessage,      "TEXT",        Group::kOfField, "shown on row 25 when --required or --pattern\n"
                                                                       "refuses the value"},
  {"title",         Id::kTitle,        "TEXT",        Group::kOfForm,  "shown on row 1 from column 3"},
  {"hints",         Id::kHints,        "TEXT",        Group::kOfForm,  "shown on row 25 in place of the keys' hints"},
  {"no-hints",      Id::kNoHints,      "",            Group::kOfForm,  "no hints on row 25, which a field may then take"},
  {"confirm",       Id::kConfirm,      "",            Group::kOfForm,  "stay in a field when its end is reached (the\n"
                                                                       "default)"},
  {"auto-advance",  Id::kAutoAdvance,  "",            Group::kOfForm,  "go on to the next field when a field's end is\n"
                                                                       "passed"},
  {"bell",          Id::kBell,         "",            Group::kOfForm,  "ring the bell when a field's end is passed"},
  {"ascii",         Id::kAscii,        "",            Group::kOfForm,  "only ASCII may be typed (codes 32 to 126)"},
  {"delimiter",     Id::kDelimiter,    "C",           Group::kOfForm,  "the character on either side of a value (:)"},
  {"no-delimiters", Id::kNoDelimiters, "",            Group::kOfForm,  "no delimiters"},
  {"colors",        Id::kColors,       "PF,PB,FF,FB", Group::kOfForm,  "colours of the prompts and of the values:\n"
                                                                       "foreground 0-31, background 0-15 (7,0,15,0)"},
  {"start",         Id::kStart,        "N",           Group::kOfForm,  "the field the read starts on (1)"},
  {"format",        Id::kFormat,       "F",           Group::kOfForm,  "how the values are printed: lines (the default),\n"
                                                                       "null, shell (NAME='value' for eval) or json"},
  {"null",          Id::kNull,         "",            Group::kOfForm,  "--format null: each value ended by NUL"},
  {"keep-spaces",   Id::kKeepSpaces,   "",            Group::kOfForm,  "print the values as the fields hold them"},
  {"print-readkey", Id::kPrintReadkey, "",            Group::kOfForm,  "print Readkey after the values"},
  {"answers",       Id::kAnswers,      "FILE",        Group::kOfForm,  "type the values in FILE (- standard input), one\n"
                                                                       "per line (NUL-ended with --format null), in\n"
                                                                       "place of a person: no terminal is used"},
  {"help",          Id::kHelp,         "",            Group::kOfForm,  "show this help and exit"},
  {"version",       Id::kVersion,      "",            Group::kOfForm,  "show the version and exit"},
};
// clang-format on

// The names of --format, in the order of OutputFormat.
constexpr std::string_view kFormatNames[] = {"lines", "null", "shell", "json"};

std::optional<OutputFormat> FormatNamed(std::string_view name) {
  // The index found is cast straight to OutputFormat: "shell" at index 2 becomes the enumerator
  // with value 2. A name inserted out of step with the enumeration would silently select another
  // format.
  for (std::size_t i = 0; i < std::size(kFormatNames); ++i)
    if (kFormatNames[i] == name) return static_cast<OutputFormat>(i);
  return std::nullopt;
}

// A shell variable's name: a letter or an underscore, then letters, digits and underscores, all
// ASCII.
bool IsShellName(std::string_view s) {
  const auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  // The empty test must come first, since s[0] is read right after it. The first character is held
  // to the stricter rule, so "FIELD2" passes and "2ND" does not.
  if (s.empty() || !letter(s[0])) return false;
  return std::all_of(s.begin(), s.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

// The prompt as the screen's messages name the field: without the blanks and marks that end it
// ("Name --> ", "City:"); "Field 3" when nothing is left.
std::string Label(const std::string& prompt, int number) {
  std::string label = prompt;
  // When the prompt holds nothing but these marks, find_last_not_of gives npos, and npos + 1 wraps
  // to 0, so the whole label is erased and the numbered name is used. "Name --> " ends as "Name";
  // a mark inside the text stays.
  label.erase(label.find_last_not_of(" :-=>") + 1);
  label.erase(0, label.find_first_not_of(' '));
  return label.empty() ? "Field " + std::to_string(number) : label;
}

// Names match whole, so an abbreviation such as "--pic" is unknown. Null means no such option, and
// Take turns it into the error.
const Option* FindOption(std::string_view name) {
  for (const Option& o : kOptions)
    if (o.name == name) return &o;
  return nullptr;
}

// A decimal number of a few digits, nothing else.
std::optional<int> Number(std::string_view s) {
  // Signs, blanks and an empty string are refused, so a result lies between 0 and 999999 and
  // callers need no test for negative numbers. Leading zeros pass: "007" is 7.
  if (s.empty() || s.size() > kMaxDigits) return std::nullopt;
  int n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Numbers separated by commas, as many as `count`.
std::optional<std::vector<int>> NumberList(std::string_view s, std::size_t count) {
  std::vector<int> out;
  for (;;) {
    const std::size_t comma = s.find(',');
    // With no comma left, the count is npos and the whole rest is taken as the last number. An
    // empty part fails in Number, so "3,", ",3" and "3,,3" are refused as well as "3,x".
    const std::optional<int> n = Number(s.substr(0, comma));
    if (!n) return std::nullopt;
    out.push_back(*n);
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
  if (out.size() != count) return std::nullopt;
  return out;
}

// A field while the command line is read, with the arguments it came from for the messages.
struct RawField {
  int number = 0;  // 1 for the first --field
  // A view into the caller's arguments, kept as typed so that messages quote the prompt before its
  // conversion to code page 437. The arguments must stay alive while the parser works.
  std::string_view prompt_arg;
  std::string prompt;  // code page 437
  int width = kDefaultWidth;
  // Kept at full length for now: a --width that comes after --value may still change where it is
  // cut, so Finish does the cutting.
  std::string value;  // code page 437, as given
  std::string picture = " ";
  // Besides saying that row and col are set, this begins a new run of fields in Finish, whose
  // prompts are padded on their own.
  bool placed = false;  // --at given
  int row = 0;
  int col = 0;
  std::string name;  // --name; empty: FIELD and the number
  bool required = false;
  std::optional<FieldPattern> pattern;
  std::string message;  // code page 437
  std::string_view message_arg;
};

// "--field 'Name' (field 2)": how messages name a field.
std::string FieldName(const RawField& f) {
  return "--field " + Quoted(f.prompt_arg) + " (field " + std::to_string(f.number) + ")";
}

// The columns a placed field takes on its row: prompt, delimiters, value.
int LastColumn(const FieldSpec& f, bool delimiters) {
  // Counts the value at its padded width and the prompt at its present size, so the result is
  // right for the screen only after Finish has padded the prompts. The column returned is the last
  // one occupied: from column 3, a prompt of 6, a value of 20 and two delimiters end in column 30.
  const int columns = static_cast<int>(f.prompt.size() + f.value.size()) + (delimiters ? 2 : 0);
  return f.col + columns - 1;
}

// Why text for row 25 does not fit there from kHintCol on, or nothing.
std::optional<std::string> PastTheHintRow(const std::string& cp437) {
  // The size is taken after conversion to code page 437, so a character of several UTF-8 bytes
  // counts as one column. The text returned has no option name in it; the caller puts that in
  // front.
  const int last = kHintCol + static_cast<int>(cp437.size()) - 1;
  if (last <= kScreenCols) return std::nullopt;
  return "runs past column 80 on row 25 (it would end in column " + std::to_string(last) + ")";
}

// The output format the arguments ask for, without parsing them: the last --format with a known
// name before "--", or --null. What a refused command line prints by, as far as it can be told.
OutputFormat FormatAsked(std::span<const std::string_view> args) {
  // A refused parse may have stopped before it reached --format, so the words are read again here
  // instead of relying on what the parser had gathered. Nothing is reported: an unknown format
  // name leaves the format found earlier.
  OutputFormat format = OutputFormat::kLines;
  for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    std::optional<OutputFormat> asked;
    if (args[i] == "--null") {
      asked = OutputFormat::kNull;
    } else if (args[i] == "--format" && i + 1 < args.size()) {
      // Steps over the argument too, so in "--format --null" the second word is taken as a format
      // name, which is unknown, and not as the option --null.
      asked = FormatNamed(args[++i]);
    } else if (args[i].starts_with("--format=")) {
      asked = FormatNamed(args[i].substr(9));
    }
    if (asked) format = *asked;
  }
  return format;
}

// Holds the state of one parse and is meant for a single Run: Finish moves form_ into the result.
// Options write to fields_ or form_ as they are met, and the given-flags remember which options
// were seen where the stored value alone would not tell.
class Parser {
 public:
  explicit Parser(std::span<const std::string_view> args) : args_(args) {}

  ParseResult Run() {
    // The loop header has no step because Take may consume a second word: next_ is advanced here
    // past the option and in Take past its argument.
    for (next_ = 0; next_ < args_.size();) {
      const std::string_view a = args_[next_++];
      // A "--" as the last word is accepted and changes nothing; any word after it is an error,
      // since the command has no operands.
      if (options_ended_) return Error("unexpected argument " + Quoted(a) + " after --");
      if (a == "--") {
        options_ended_ = true;
        continue;
      }
      // Catches the empty word and a lone "-" along with ordinary words, and guarantees that a[1]
      // exists for the next test.
      if (a.size() < 2 || a[0] != '-') {
        return Error("unexpected argument " + Quoted(a) +
                     ": the command takes options only (a prompt follows --field)");
      }
      if (a[1] != '-') return Error("unknown option " + Quoted(a));
      std::optional<ParseResult> done = Take(a.substr(2));
      // A result ends the parse at once, without Finish. So --help works with no --field at all,
      // but an error in a word before it is reported first.
      if (done) return *done;
    }
    return Finish();
  }

 private:
  static ParseResult Error(std::string message) {
    ParseResult r;
    r.action = ParseResult::Action::kUsageError;
    r.error = std::move(message);
    return r;
  }
  static ParseResult Done(ParseResult::Action action) {
    ParseResult r;
    r.action = action;
    return r;
  }

  // One option, "--" taken off; its argument from after "=" or from the next word. A result
  // when the parse ends here.
  std::optional<ParseResult> Take(std::string_view word) {
    // Only the first "=" separates, so "--value=a=b" gives the argument "a=b". Without one, equals
    // is npos and the name is the whole word.
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const Option* o = FindOption(name);
    const std::string shown = "--" + std::string(name);
    if (o == nullptr) return Error("unknown option " + Quoted(shown));
    std::string_view arg;
    if (o->arg.empty()) {
      if (equals != std::string_view::npos)
        return Error("option " + shown + " takes no argument (" + Quoted("--" + std::string(word)) +
                     ")");
    } else if (equals != std::string_view::npos) {
      arg = word.substr(equals + 1);
    } else if (next_ < args_.size()) {
      // The next word is taken whatever it looks like: "--title --draft" sets the title to
      // "--draft". This is how a prompt or value that begins with a dash can be given.
      arg = args_[next_++];
    } else {
      return Error("option " + shown + " needs an argument, " + std::string(o->arg));
    }
    // What messages call the argument at fault: the option and its argument as given.
    const std::string at_fault = shown + " " + Quoted(arg);
    // Tested after the argument has been read, so that the message can quote it. It also
    // guarantees that f is not null in the cases of the field options below, which use it without
    // a test.
    if (o->group == Group::kOfField && fields_.empty())
      return Error(at_fault + ": a field option needs a --field before it");
    RawField* f = fields_.empty() ? nullptr : &fields_.back();
    // For field options only: it dereferences f, which is null while no --field has been given.
    const auto field_error = [&](std::string_view why) {
      return Error(at_fault + " for " + FieldName(*f) + ": " + std::string(why));
    };
    std::string text;
    switch (o->id) {
      case Id::kHelp:
        return Done(ParseResult::Action::kHelp);
      case Id::kVersion:
        return Done(ParseResult::Action::kVersion);
      case Id::kField: {
        // Tested before the push, so the field that would be one too many is refused and never
        // stored.
        if (static_cast<int>(fields_.size()) == kMaxFields)
          return Error(at_fault + ": a form holds at most " + std::to_string(kMaxFields) +
                       " fields");
        if (const auto why = ScreenText(arg, text)) return Error(at_fault + ": " + *why);
        RawField nf;
        // Numbered before it is stored, so the first field is 1 while its index is 0. Messages,
        // default names and --start count from 1; the loops in Finish count from 0.
        nf.number = static_cast<int>(fields_.size()) + 1;
        nf.prompt_arg = arg;
        nf.prompt = text;
        fields_.push_back(std::move(nf));
        break;
      }
      case Id::kWidth: {
        const std::optional<int> n = Number(arg);
        if (!n || *n < kMinWidth || *n > kMaxWidth)
          return field_error("a width is a number from 1 to 78");
        f->width = *n;
        break;
      }
      case Id::kPicture:
        if (arg.empty()) return field_error("a picture is one character, and this one is empty");
        if (const auto why = ScreenText(arg, text)) return field_error(*why);
        // Measured after the conversion, where one character is one byte. On the argument itself,
        // "ö" would count as two.
        if (text.size() != 1) return field_error("a picture is one character");
        f->picture = text;
        break;
      case Id::kValue:
        if (const auto why = ScreenText(arg, text)) return field_error(*why);
        f->value = text;
        break;
      case Id::kAt: {
        const std::optional<std::vector<int>> rc = NumberList(arg, 2);
        if (!rc) return field_error("a position is ROW,COL, two numbers");
        const int row = (*rc)[0];
        const int col = (*rc)[1];
        // Only the edges of the screen are tested here. Whether row 25 is free depends on
        // --no-hints and on checks that may come later, so Finish decides that.
        if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols)
          return field_error("the position is off the screen (rows 1 to 25, columns 1 to 80)");
        f->placed = true;
        f->row = row;
        f->col = col;
        break;
      }
      case Id::kName:
        if (!IsShellName(arg))
          return field_error(
              "a name is a shell variable's: a letter or _, then letters, digits and _ (ASCII)");
        f->name = std::string(arg);
        break;
      case Id::kRequired:
        f->required = true;
        break;
      case Id::kPattern: {
        if (const auto why = PlainText(arg)) return field_error(*why);
        // The pattern is compiled from the UTF-8 argument and not from code page 437, as
        // FieldPattern expects. Doing it here makes a bad expression a usage error before any form
        // is shown.
        FieldPattern pattern;
        if (const auto why = FieldPattern::Compile(arg, pattern)) return field_error(*why);
        f->pattern = std::move(pattern);
        break;
      }
      case Id::kMessage:
        if (const auto why = ScreenText(arg, text)) return field_error(*why);
        if (const auto why = PastTheHintRow(text)) return field_error(*why);
        f->message = text;
        f->message_arg = arg;
        break;
      case Id::kHints:
        if (const auto why = ScreenText(arg, text)) return Error(at_fault + ": " + *why);
        if (const auto why = PastTheHintRow(text)) return Error(at_fault + ": " + *why);
        form_.hint_text = text;
        // Remembered apart from the text, because --no-hints may stand before or after --hints;
        // Finish compares the two once both could have been seen.
        hints_given_ = true;
        break;
      case Id::kNoHints:
        form_.hints = false;
        break;
      case Id::kAutoAdvance:
        auto_advance_ = true;
        break;
      case Id::kAscii:
        form_.extended_chars = false;
        break;
      case Id::kFormat: {
        const std::optional<OutputFormat> format = FormatNamed(arg);
        if (!format) return Error(at_fault + ": the formats are lines, null, shell and json");
        // Repeating the same format is allowed; only a different one is refused. "--format null
        // --null" passes in either order, while "--format json --null" fails in the case of --null
        // and the reverse order fails here.
        if (format_ && *format_ != *format)
          return Error(at_fault + ": the output's format is given twice, as " + format_arg_ +
                       " too");
        format_ = format;
        format_arg_ = at_fault;
        break;
      }
      case Id::kAnswers:
        if (arg.empty())
          return Error(at_fault + ": the answers' file has no name (- for standard input)");
        form_.answers = std::string(arg);
        break;
      case Id::kTitle: {
        if (const auto why = ScreenText(arg, text)) return Error(at_fault + ": " + *why);
        const int last = kTitleCol + static_cast<int>(text.size()) - 1;
        if (last > kScreenCols)
          return Error(at_fault + ": runs past column 80 (it would end in column " +
                       std::to_string(last) + ")");
        form_.title = text;
        title_arg_ = arg;
        break;
      }
      case Id::kConfirm:
        confirm_given_ = true;
        break;
      case Id::kBell:
        form_.bell = true;
        break;
      case Id::kDelimiter:
        if (const auto why = ScreenText(arg, text)) return Error(at_fault + ": " + *why);
        if (text.size() != 1) return Error(at_fault + ": a delimiter is one character");
        form_.delimiter = text;
        break;
      case Id::kNoDelimiters:
        form_.delimiters = false;
        break;
      case Id::kColors: {
        const std::optional<std::vector<int>> c = NumberList(arg, 4);
        if (!c) return Error(at_fault + ": the colours are PF,PB,FF,FB, four numbers");
        static constexpr std::string_view kWhich[] = {
            "the prompts' foreground", "the prompts' background", "the values' foreground",
            "the values' background"};
        for (std::size_t i = 0; i < 4; ++i) {
          // Even places are foregrounds and odd ones backgrounds: in "7,0,32,0" the third number
          // has index 2, is held to 31 and is refused as the values' foreground. There is no lower
          // bound to test, since Number takes no minus sign.
          const int max = i % 2 == 0 ? kMaxFore : kMaxBack;
          if ((*c)[i] > max)
            return Error(at_fault + ": " + std::string(kWhich[i]) + ", " + std::to_string((*c)[i]) +
                         ", is outside the palette (0 to " + std::to_string(max) + ")");
        }
        form_.prompt_fore = static_cast<std::int16_t>((*c)[0]);
        form_.prompt_back = static_cast<std::int16_t>((*c)[1]);
        form_.field_fore = static_cast<std::int16_t>((*c)[2]);
        form_.field_back = static_cast<std::int16_t>((*c)[3]);
        break;
      }
      case Id::kStart: {
        const std::optional<int> n = Number(arg);
        if (!n || *n < 1) return Error(at_fault + ": the start is a field's number, from 1");
        // The upper bound is left to Finish, because --start may come before the fields it counts.
        start_ = *n;
        start_arg_ = arg;
        break;
      }
      case Id::kNull:
        if (format_ && *format_ != OutputFormat::kNull)
          return Error("--null is --format null, and the output's format is given as " +
                       format_arg_ + " already");
        format_ = OutputFormat::kNull;
        format_arg_ = "--null";
        break;
      case Id::kKeepSpaces:
        form_.keep_spaces = true;
        break;
      case Id::kPrintReadkey:
        form_.print_readkey = true;
        break;
    }
    return std::nullopt;
  }

  // The checks of the whole form, once every argument is read: the layout, and --start.
  ParseResult Finish() {
    // Comes first because the rest relies on it: with at least one field, the default start of 1
    // is within the form.
    if (fields_.empty()) return Error("no --field given: a form needs at least one field");
    const int count = static_cast<int>(fields_.size());
    // Can only fail when --start was given, so start_arg_ is set whenever this message quotes it.
    if (start_ > count)
      return Error("--start " + Quoted(start_arg_) + ": the form has " + std::to_string(count) +
                   (count == 1 ? " field" : " fields"));
    form_.start = static_cast<std::int16_t>(start_);
    if (confirm_given_ && auto_advance_)
      return Error(
          "--confirm and --auto-advance: a field either keeps the cursor at its end or "
          "goes on to the next; give one of them");
    // Keeping the cursor at the end is the default, so --confirm changes nothing by itself;
    // confirm_given_ serves only to notice the contradiction above.
    form_.confirm = !auto_advance_;
    if (hints_given_ && !form_.hints) return Error("--hints and --no-hints: give one of them");
    form_.format = format_.value_or(OutputFormat::kLines);

    // Worked out before any field is placed, because one field with --required or --pattern takes
    // row 25 from the whole form, the fields before it included.
    bool checks = false;  // a field has --required or --pattern
    for (const RawField& f : fields_) {
      if (!f.message_arg.empty() && !f.required && !f.pattern)
        return Error("--message " + Quoted(f.message_arg) + " for " + FieldName(f) +
                     ": the field has neither --required nor --pattern, whose refusal it tells");
      checks = checks || f.required || f.pattern;
    }
    // Row 25 is the form's own while it shows the hints or the checks' messages.
    const int last_row = form_.hints || checks ? kHintRow - 1 : kScreenRows;

    // Placed: at --at, else one row below the field before at its column (the first at 3,3).
    std::vector<FieldSpec>& out = form_.fields;
    // With field 1 at 3,3, field 2 unplaced, field 3 at 3,40 and field 4 unplaced, the rows are 3,
    // 4, 3 and 4 and this holds 0, 0, 2, 2. Since a field either begins a run or continues the one
    // just before, each run is an unbroken stretch of indices.
    std::vector<std::size_t> run_of(fields_.size());  // the first field of each field's run
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      const RawField& f = fields_[i];
      FieldSpec s;
      int row = kFirstRow;
      int col = kFirstCol;
      if (f.placed) {
        row = f.row;
        col = f.col;
      } else if (i > 0) {
        // Counts from the field before as it was finally placed, so an unplaced field follows a
        // --at field down its column and not the first run.
        row = out[i - 1].row + 1;
        col = out[i - 1].col;
      }
      if (f.placed && row > last_row)
        return Error(FieldName(f) + " is on row 25, which shows " + HintRowHolds() +
                     (form_.hints ? "; --no-hints frees it" : ""));
      // Reached only by an unplaced field. The first such field would be on row 3, well above the
      // limit, so i is at least 1 here and run_of[i - 1] exists.
      if (row > last_row) return Error(BelowTheRun(i, row, last_row, run_of[i - 1]));
      s.row = static_cast<std::int16_t>(row);
      s.col = static_cast<std::int16_t>(col);
      s.prompt = f.prompt;
      s.value = f.value;
      // Both pads and cuts: with width 5, "Bob" gets two blanks and "Amsterdam" becomes "Amste".
      // From here on the size of the value is the width of the field, which LastColumn relies on.
      s.value.resize(static_cast<std::size_t>(f.width), kSpace);
      s.picture = f.picture;
      // The default is filled in before names are compared, so "--name FIELD2" on the first field
      // clashes with an unnamed second field.
      s.name = f.name.empty() ? "FIELD" + std::to_string(f.number) : f.name;
      s.named = FieldName(f);
      s.label = Label(f.prompt, f.number);
      s.required = f.required;
      s.pattern = f.pattern;
      s.message = f.message;
      run_of[i] = f.placed || i == 0 ? i : run_of[i - 1];
      out.push_back(std::move(s));
    }
    // Names, for the formats that print them: one per field, and not Readkey's.
    for (std::size_t i = 0; i < out.size(); ++i) {
      // The clash with Readkey matters only where names are printed, hence the test of the format.
      // The comparison of the fields with each other, below, is made for every format.
      const bool named_readkey =
          form_.format == OutputFormat::kShell || form_.format == OutputFormat::kJson;
      if (form_.print_readkey && named_readkey && out[i].name == kReadkeyName)
        return Error(out[i].named + " is named " + std::string(kReadkeyName) +
                     ", the name --print-readkey gives Readkey; give it another --name");
      for (std::size_t j = 0; j < i; ++j)
        if (out[j].name == out[i].name)
          return Error(out[i].named + " is named " + out[i].name + ", as " + out[j].named +
                       " is already; give each field a name of its own with --name");
    }
    // The prompts of a run padded to its longest, so that its values line up.
    for (std::size_t i = 0; i < out.size();) {
      // Must come after all fields are placed and before the edges and overlaps are measured,
      // since padding moves the values to the right. With prompts of 5 and 12 columns in one run,
      // both become 12 and the values begin in the same column.
      std::size_t end = i + 1;
      while (end < out.size() && run_of[end] == i) ++end;
      std::size_t longest = 0;
      for (std::size_t k = i; k < end; ++k) longest = std::max(longest, out[k].prompt.size());
      for (std::size_t k = i; k < end; ++k) out[k].prompt.resize(longest, kSpace);
      i = end;
    }
    const int title_last = kTitleCol + static_cast<int>(form_.title.size()) - 1;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const FieldSpec& s = out[i];
      const int last = LastColumn(s, form_.delimiters);
      if (last > kScreenCols)
        return Error(FieldName(fields_[i]) + " runs past column 80: from row " +
                     std::to_string(s.row) + ", column " + std::to_string(s.col) +
                     ", it would end in column " + std::to_string(last));
      // Two stretches of columns meet when each begins no later than the other ends; the title's
      // runs from kTitleCol to title_last.
      if (!form_.title.empty() && s.row == kTitleRow && s.col <= title_last && last >= kTitleCol)
        return Error(FieldName(fields_[i]) + " overlaps --title " + Quoted(title_arg_) +
                     " on row 1");
      // Looks only at earlier fields, so each pair is compared once and the later field is the one
      // reported.
      for (std::size_t j = 0; j < i; ++j) {
        const FieldSpec& o = out[j];
        if (o.row != s.row) continue;
        // The shared columns run from the later beginning to the earlier end. Fields in columns 3
        // to 30 and 25 to 50 share 25 to 30 and are refused; 3 to 30 and 31 to 50 give 31 to 30,
        // which is empty, so touching is allowed.
        const int from = std::max<int>(s.col, o.col);
        const int to = std::min(last, LastColumn(o, form_.delimiters));
        if (from <= to)
          return Error(FieldName(fields_[i]) + " overlaps " + FieldName(fields_[j]) + " on row " +
                       std::to_string(s.row) + ", columns " + std::to_string(from) + " to " +
                       std::to_string(to));
      }
    }
    ParseResult r;
    r.action = ParseResult::Action::kRun;
    r.form = std::move(form_);
    return r;
  }

  // What row 25 shows, as messages say it.
  std::string HintRowHolds() const {
    return form_.hints ? "the key hints" : "the messages of --required and --pattern";
  }

  // Why field i, one row below the field before, does not fit: on `row`, past `last_row`, in the
  // run that field `first` begins. Says how to begin a second column beside the run with --at.
  std::string BelowTheRun(std::size_t i, int row, int last_row, std::size_t first) const {
    const RawField& f = fields_[i];
    // Holds only the fields before i, since Finish calls this before it adds field i. The sizes of
    // field i therefore come from fields_.
    const std::vector<FieldSpec>& out = form_.fields;
    std::string why = FieldName(f);
    // Past the last row of the screen is possible only when row 25 was open to fields; otherwise
    // the run is stopped one row earlier, on row 25 itself.
    if (row > kScreenRows) {
      why += " runs below row 25: one row below field " + std::to_string(f.number - 1) +
             ", it would be on row " + std::to_string(row);
    } else {
      why += " runs onto row 25, which shows " + HintRowHolds() + ": one row below field " +
             std::to_string(f.number - 1);
    }
    // The run's right edge once its prompts are padded to the longest: prompt, value, delimiters.
    std::size_t prompt = f.prompt.size();
    int width = f.width;
    for (std::size_t k = first; k < i; ++k) {
      prompt = std::max(prompt, fields_[k].prompt.size());
      width = std::max(width, fields_[k].width);
    }
    const int delimiters = form_.delimiters ? 2 : 0;
    const int top = out[first].row;
    const int col = out[first].col;
    // The prompts are not padded yet at this point, so the edge is computed from the longest
    // prompt and the widest value. From column 3, with a prompt of 6, a width of 20 and
    // delimiters, it is 3 + 6 + 20 + 2 - 1 = 30, and the second column begins at 33.
    const int right = col + static_cast<int>(prompt) + width + delimiters - 1;
    // Both ends count: a run from row 3 to row 24 holds 24 - 3 + 1 = 22 fields.
    why += ". A run of fields from row " + std::to_string(top) + " holds " +
           std::to_string(last_row - top + 1) + "; ";
    const int second = right + 3;  // two blank columns between the runs
    const int need = static_cast<int>(f.prompt.size()) + f.width + delimiters;
    // Suggests a position only if field i would end on the screen there. In the example above it
    // needs 6 + 20 + 2 = 28 columns and would end in column 60.
    if (second + need - 1 <= kScreenCols) {
      why += "start a second column with --at, e.g. --field " + Quoted(f.prompt_arg) + " --at " +
             std::to_string(top) + "," + std::to_string(second);
    } else {
      why += "the run reaches column " + std::to_string(right) +
             ", too far right for a second column beside it: narrow its fields, or place the "
             "rest with --at ROW,COL";
    }
    // Dropping the hints is offered only when they are shown and the field would land on row 25;
    // it cannot help a field below the screen.
    if (row <= kScreenRows && form_.hints) why += " (or --no-hints frees row 25)";
    return why;
  }

  std::span<const std::string_view> args_;
  std::size_t next_ = 0;
  bool options_ended_ = false;
  std::vector<RawField> fields_;
  FormSpec form_;
  int start_ = 1;
  std::string_view start_arg_;
  std::string_view title_arg_;
  bool confirm_given_ = false;
  bool auto_advance_ = false;
  bool hints_given_ = false;
  // Empty until an option sets it, which tells an explicit "--format lines" from the default: the
  // first conflicts with a later --null, the second does not.
  std::optional<OutputFormat> format_;
  std::string format_arg_;  // the option that gave format_, as messages name it
};

}  // namespace

bool FormSpec::Checks() const {
  return std::any_of(fields.begin(), fields.end(),
                     [](const FieldSpec& f) { return f.required || f.pattern; });
}

ParseResult ParseArgs(std::span<const std::string_view> args) {
  ParseResult r = Parser(args).Run();
  // Only a usage error needs this, as r.form is then not filled in; after a successful parse the
  // format is in the form itself.
  if (r.action == ParseResult::Action::kUsageError) r.format = FormatAsked(args);
  return r;
}

// The names come without the leading dashes, in the order of the table. The views point at string
// literals and stay valid as long as the program runs.
std::vector<std::string_view> OptionNames() {
  std::vector<std::string_view> names;
  for (const Option& o : kOptions) names.push_back(o.name);
  return names;
}

std::string HelpText() {
  std::string s =
      "Usage: vellumix-form [FORM OPTION]... --field PROMPT [FIELD OPTION]...\n"
      "                     [--field PROMPT [FIELD OPTION]...]...\n"
      "Puts a form on the terminal, reads it, and prints the values on standard output,\n"
      "one per line (or as --format says), in the order of the fields. The form shows\n"
      "on the terminal even when standard input or output is redirected:\n"
      "answers=$(vellumix-form ...) works. With --answers no terminal is needed at all.\n";
  const auto list = [&s](Group group) {
    for (const Option& o : kOptions) {
      if (o.group != group) continue;
      std::string head = "  --" + std::string(o.name);
      if (!o.arg.empty()) head += " " + std::string(o.arg);
      // Leaves at least two blanks after the option. "  --colors PF,PB,FF,FB" has 22 characters
      // and just fits the 24; anything longer would go past the column, and the next line then
      // moves its help text to a line of its own.
      head.resize(std::max(head.size() + 2, kHelpColumn), kSpace);
      if (head.size() > kHelpColumn) head += "\n" + std::string(kHelpColumn, kSpace);
      std::string_view help = o.help;
      // Writes every line of the help text but the last, each followed by the indent for the next
      // one. A text without a line feed skips the loop and is added whole below.
      for (std::size_t nl; (nl = help.find('\n')) != std::string_view::npos;) {
        head += std::string(help.substr(0, nl)) + "\n" + std::string(kHelpColumn, kSpace);
        help.remove_prefix(nl + 1);
      }
      s += head + std::string(help) + "\n";
    }
  };
  s += "\nFields, in the order they are read and printed:\n";
  list(Group::kField);
  s += "\nField options, for the --field just before them:\n";
  list(Group::kOfField);
  s += "\nForm options, anywhere:\n";
  list(Group::kOfForm);
  s += "\nKeys: typing, Left, Right, Home, End, Insert, Delete, Backspace and Ctrl-Y\n"
       "(clear to the end) edit a field, which keeps the cursor when it is full; Enter\n"
       "and Down go to the next field, Up to the one before; Enter on the last field,\n"
       "PgDn and Ctrl-End finish, PgUp goes back, Esc cancels. A value that --required\n"
       "or --pattern refuses is said on row 25, and the cursor goes back to it.\n"
       "\nExit status:\n"
       "  0  finished: off the last field forward (Enter, Down), PgDn or Ctrl-End\n"
       "  1  Esc\n"
       "  2  a usage error, or answers refused (nothing is shown)\n"
       "  3  PgUp, or off the first field backward\n"
       "  4  no terminal, or a console error\n"
       "The values are printed however the read ended, except with status 2 and 4;\n"
       "--format shell prints (exit STATUS) last, with those two too.\n";
  return s;
}

}  // namespace vellumix::cli
