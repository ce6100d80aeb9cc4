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

constexpr char kSpace = ' ';
// The palette: foregrounds 0-15, and 16-31 for the same blinking; backgrounds 0-15 (8-15 show as
// 0-7).
constexpr int kMaxFore = 31;
constexpr int kMaxBack = 15;
// A number on the command line has at most this many digits, which keeps it far from overflow.
constexpr std::size_t kMaxDigits = 6;
// Where --help begins the text of each option.
constexpr std::size_t kHelpColumn = 24;

enum class Id {
  kField,
  kWidth,
  kPicture,
  kValue,
  kAt,
  kTitle,
  kConfirm,
  kBell,
  kDelimiter,
  kNoDelimiters,
  kColors,
  kStart,
  kNull,
  kKeepSpaces,
  kPrintReadkey,
  kHelp,
  kVersion,
};

// Where an option belongs: --field itself, the options of the --field before them, and the
// options of the whole form.
enum class Group { kField, kOfField, kOfForm };

struct Option {
  std::string_view name;  // without the leading "--"
  Id id;
  std::string_view arg;  // the argument's name in --help; empty: the option takes none
  Group group;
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
  {"title",         Id::kTitle,        "TEXT",        Group::kOfForm,  "shown on row 1 from column 3"},
  {"confirm",       Id::kConfirm,      "",            Group::kOfForm,  "stay in a field when its end is reached"},
  {"bell",          Id::kBell,         "",            Group::kOfForm,  "ring the bell when a field's end is passed"},
  {"delimiter",     Id::kDelimiter,    "C",           Group::kOfForm,  "the character on either side of a value (:)"},
  {"no-delimiters", Id::kNoDelimiters, "",            Group::kOfForm,  "no delimiters"},
  {"colors",        Id::kColors,       "PF,PB,FF,FB", Group::kOfForm,  "colours of the prompts and of the values:\n"
                                                                       "foreground 0-31, background 0-15 (7,0,15,0)"},
  {"start",         Id::kStart,        "N",           Group::kOfForm,  "the field the read starts on (1)"},
  {"null",          Id::kNull,         "",            Group::kOfForm,  "end each value with NUL, not a line feed"},
  {"keep-spaces",   Id::kKeepSpaces,   "",            Group::kOfForm,  "print the values as the fields hold them"},
  {"print-readkey", Id::kPrintReadkey, "",            Group::kOfForm,  "print Readkey after the values"},
  {"help",          Id::kHelp,         "",            Group::kOfForm,  "show this help and exit"},
  {"version",       Id::kVersion,      "",            Group::kOfForm,  "show the version and exit"},
};
// clang-format on

const Option* FindOption(std::string_view name) {
  for (const Option& o : kOptions)
    if (o.name == name) return &o;
  return nullptr;
}

// A decimal number of a few digits, nothing else.
std::optional<int> Number(std::string_view s) {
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
  std::string_view prompt_arg;
  std::string prompt;  // code page 437
  int width = kDefaultWidth;
  std::string value;  // code page 437, as given
  std::string picture = " ";
  bool placed = false;  // --at given
  int row = 0;
  int col = 0;
};

// "--field 'Name' (field 2)": how messages name a field.
std::string FieldName(const RawField& f) {
  return "--field " + Quoted(f.prompt_arg) + " (field " + std::to_string(f.number) + ")";
}

// The columns a placed field takes on its row: prompt, delimiters, value.
int LastColumn(const FieldSpec& f, bool delimiters) {
  const int columns = static_cast<int>(f.prompt.size() + f.value.size()) + (delimiters ? 2 : 0);
  return f.col + columns - 1;
}

class Parser {
 public:
  explicit Parser(std::span<const std::string_view> args) : args_(args) {}

  ParseResult Run() {
    for (next_ = 0; next_ < args_.size();) {
      const std::string_view a = args_[next_++];
      if (options_ended_) return Error("unexpected argument " + Quoted(a) + " after --");
      if (a == "--") {
        options_ended_ = true;
        continue;
      }
      if (a.size() < 2 || a[0] != '-') {
        return Error("unexpected argument " + Quoted(a) +
                     ": the command takes options only (a prompt follows --field)");
      }
      if (a[1] != '-') return Error("unknown option " + Quoted(a));
      std::optional<ParseResult> done = Take(a.substr(2));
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
      arg = args_[next_++];
    } else {
      return Error("option " + shown + " needs an argument, " + std::string(o->arg));
    }
    // What messages call the argument at fault: the option and its argument as given.
    const std::string at_fault = shown + " " + Quoted(arg);
    if (o->group == Group::kOfField && fields_.empty())
      return Error(at_fault + ": a field option needs a --field before it");
    RawField* f = fields_.empty() ? nullptr : &fields_.back();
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
        if (static_cast<int>(fields_.size()) == kMaxFields)
          return Error(at_fault + ": a form holds at most " + std::to_string(kMaxFields) +
                       " fields");
        if (const auto why = ScreenText(arg, text)) return Error(at_fault + ": " + *why);
        RawField nf;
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
        if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols)
          return field_error("the position is off the screen (rows 1 to 25, columns 1 to 80)");
        f->placed = true;
        f->row = row;
        f->col = col;
        break;
      }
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
        form_.confirm = true;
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
        start_ = *n;
        start_arg_ = arg;
        break;
      }
      case Id::kNull:
        form_.null_ends = true;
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
    if (fields_.empty()) return Error("no --field given: a form needs at least one field");
    const int count = static_cast<int>(fields_.size());
    if (start_ > count)
      return Error("--start " + Quoted(start_arg_) + ": the form has " + std::to_string(count) +
                   (count == 1 ? " field" : " fields"));
    form_.start = static_cast<std::int16_t>(start_);

    // Placed: at --at, else one row below the field before at its column (the first at 3,3).
    std::vector<FieldSpec>& out = form_.fields;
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
        row = out[i - 1].row + 1;
        col = out[i - 1].col;
      }
      if (row > kScreenRows)
        return Error(FieldName(f) + " runs below row 25: one row below field " +
                     std::to_string(f.number - 1) + ", it would be on row " + std::to_string(row));
      s.row = static_cast<std::int16_t>(row);
      s.col = static_cast<std::int16_t>(col);
      s.prompt = f.prompt;
      s.value = f.value;
      s.value.resize(static_cast<std::size_t>(f.width), kSpace);
      s.picture = f.picture;
      run_of[i] = f.placed || i == 0 ? i : run_of[i - 1];
      out.push_back(std::move(s));
    }
    // The prompts of a run padded to its longest, so that its values line up.
    for (std::size_t i = 0; i < out.size();) {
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
      if (!form_.title.empty() && s.row == kTitleRow && s.col <= title_last && last >= kTitleCol)
        return Error(FieldName(fields_[i]) + " overlaps --title " + Quoted(title_arg_) +
                     " on row 1");
      for (std::size_t j = 0; j < i; ++j) {
        const FieldSpec& o = out[j];
        if (o.row != s.row) continue;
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

  std::span<const std::string_view> args_;
  std::size_t next_ = 0;
  bool options_ended_ = false;
  std::vector<RawField> fields_;
  FormSpec form_;
  int start_ = 1;
  std::string_view start_arg_;
  std::string_view title_arg_;
};

}  // namespace

ParseResult ParseArgs(std::span<const std::string_view> args) {
  return Parser(args).Run();
}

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
      "one per line, in the order of the fields. The form shows on the terminal even when\n"
      "standard input or output is redirected: answers=$(vellumix-form ...) works.\n";
  const auto list = [&s](Group group) {
    for (const Option& o : kOptions) {
      if (o.group != group) continue;
      std::string head = "  --" + std::string(o.name);
      if (!o.arg.empty()) head += " " + std::string(o.arg);
      head.resize(std::max(head.size() + 2, kHelpColumn), kSpace);
      if (head.size() > kHelpColumn) head += "\n" + std::string(kHelpColumn, kSpace);
      std::string_view help = o.help;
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
  s += "\nKeys: typing, Left, Right, Home, End, Insert, Delete, Backspace and Ctrl-Y (clear to\n"
       "the end) edit a field; Enter and Down go to the next field, Up to the one before;\n"
       "PgDn and Ctrl-End end the read, and so do PgUp and Esc.\n"
       "\nExit status:\n"
       "  0  off the last field forward (Enter, Down, past its end), PgDn or Ctrl-End\n"
       "  1  Esc\n"
       "  2  a usage error (nothing is shown)\n"
       "  3  PgUp, or off the first field backward\n"
       "  4  no terminal, or a console error\n"
       "The values are printed however the read ended, except with status 2 and 4.\n";
  return s;
}

}  // namespace vellumix::cli
