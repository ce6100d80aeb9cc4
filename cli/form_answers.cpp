#include "form_answers.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli_text.hpp"
#include "vellumix/cp437.hpp"
#include "vellumix/keys.hpp"
#include "vellumix/virtual_console.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vellumix::cli {
namespace {

constexpr char kSpace = ' ';

// One key of the answers, and the character of the answer it types (for a refusal's message).
struct Planned {
  std::string key;
  std::size_t field = 0;
  std::optional<std::size_t> at;  // the index of the character in the answer; none: not a character
};

// Thrown out of the read when a field did not take a character of its answer.
struct Refused {
  std::size_t field;
  std::size_t at;
};

// The virtual console the answers are typed on. Before it hands out a key it looks at what the
// key before did: a character the picture takes moves the cursor on, or, in a field's last
// column, passes the field's end and rings the bell (Bell is on for the answers); a character it
// does not take does neither.
class AnswerConsole final : public VirtualConsole {
 public:
  explicit AnswerConsole(std::vector<Planned> plan)
      : VirtualConsole(Keys(plan)), plan_(std::move(plan)) {}

 private:
  void BeforeKey() override {
    if (last_ && plan_[*last_].at && CursorColumn() == column_ && Bells() == bells_)
      throw Refused{plan_[*last_].field, *plan_[*last_].at};
    last_ = next_++;
    column_ = CursorColumn();
    bells_ = Bells();
  }

  static std::vector<std::string> Keys(const std::vector<Planned>& plan) {
    std::vector<std::string> keys;
    for (const Planned& p : plan) keys.push_back(p.key);
    return keys;
  }

  std::vector<Planned> plan_;
  std::size_t next_ = 0;
  std::optional<std::size_t> last_;  // the key handed out last
  int column_ = 0;                   // the cursor's column when it was handed out
  unsigned bells_ = 0;               // and the bells rung by then
};

// The answers, split at their ends.
std::vector<std::string_view> Split(std::string_view bytes, char end) {
  std::vector<std::string_view> out;
  while (!bytes.empty()) {
    const std::size_t at = bytes.find(end);
    std::string_view v = bytes.substr(0, at);
    if (end == '\n' && v.ends_with('\r')) v.remove_suffix(1);
    out.push_back(v);
    if (at == std::string_view::npos) break;
    bytes.remove_prefix(at + 1);
  }
  return out;
}

// What a picture takes, as a refusal says it.
std::string_view Takes(const std::string& picture) {
  if (picture == "9" || picture == "#") return "digits only";
  if (picture == "A") return "letters only";
  return "printable characters only";
}

}  // namespace

AnswersRun ReadWithAnswers(const FormSpec& form, std::string_view answers) {
  AnswersRun run;
  const std::string from = "--answers " + Quoted(form.answers.value_or("-")) + ": ";
  const bool null_ended = form.format == OutputFormat::kNull;
  const std::vector<std::string_view> values = Split(answers, null_ended ? '\0' : '\n');
  const std::size_t fields = form.fields.size();
  const auto counted = [&] {
    return std::to_string(values.size()) + (values.size() == 1 ? " value" : " values") +
           " for the " + std::to_string(fields) + (fields == 1 ? " field" : " fields");
  };
  if (values.size() > fields) {
    run.error = from + counted();
    return run;
  }
  if (values.size() < fields) {
    run.error = from + counted() + "; " + form.fields[values.size()].named + " has none";
    return run;
  }

  std::vector<Planned> plan;
  std::vector<std::string> typed(fields);  // each answer in code page 437
  for (std::size_t i = 0; i < fields; ++i) {
    const FieldSpec& f = form.fields[i];
    const std::string at_field = from + f.named + ": ";
    if (const auto why = ScreenText(values[i], typed[i])) {
      run.error = at_field + *why;
      // The likeliest cause of these two: answers ended otherwise than the format says.
      if (null_ended && values[i].find('\n') != std::string_view::npos)
        run.error += " (with --format null each answer ends with a NUL, not a line feed)";
      if (!null_ended && values[i].find('\0') != std::string_view::npos)
        run.error += " (answers ended by NUL need --null)";
      return run;
    }
    if (typed[i].size() > f.value.size()) {
      run.error = at_field + "the value " + Quoted(values[i]) + " takes " +
                  std::to_string(typed[i].size()) + " columns, and the field " +
                  std::to_string(f.value.size());
      return run;
    }
    std::string padded = typed[i];
    padded.resize(f.value.size(), kSpace);
    if (padded != f.value) {
      plan.push_back({KeyOf(key::kCtrlY), i, std::nullopt});
      for (std::size_t k = 0; k < typed[i].size(); ++k)
        plan.push_back({KeyOf(static_cast<std::uint8_t>(typed[i][k])), i, k});
    }
    plan.push_back({KeyOf(key::kEnter), i, std::nullopt});
  }

  FormSpec typing = form;
  typing.confirm = true;  // every field left by its Enter, none by passing its end
  typing.bell = true;     // which tells a character taken in a field's last column
  typing.start = 1;
  try {
    AnswerConsole console(std::move(plan));
    run.outcome = ReadCommandForm(typing, /*reread=*/false);
  } catch (const Refused& r) {
    const FieldSpec& f = form.fields[r.field];
    const std::string ch = Cp437ToUtf8(typed[r.field].substr(r.at, 1));
    run.error = from + f.named + ": " + Quoted(ch) + ", character " + std::to_string(r.at + 1) +
                " of the value " + Quoted(values[r.field]) + ", cannot be typed into picture " +
                Quoted(Cp437ToUtf8(f.picture)) + " (" + std::string(Takes(f.picture));
    if (!form.extended_chars && static_cast<unsigned char>(typed[r.field][r.at]) > 0x7F)
      run.error += "; --ascii keeps the typing to ASCII";
    run.error += ")";
    return run;
  }
  if (run.outcome.refused) {
    const Refusal& r = *run.outcome.refused;
    run.error = from + form.fields[r.field].named + ": " + r.reason;
  }
  return run;
}

namespace {

// The bytes of the answers' file `path`, or of standard input for "-"; or why it cannot be read.
std::optional<std::string> LoadAnswers(const std::string& path, std::string& bytes) {
  std::FILE* in = stdin;
  if (path != "-") {
#ifdef _WIN32
    // The name as UTF-8 arrived; the wide form of fopen takes every character of it.
    const int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), n);
    in = _wfopen(wide.c_str(), L"rb");
#else
    in = std::fopen(path.c_str(), "rb");
#endif
    if (in == nullptr) return std::string("cannot open it: ") + std::strerror(errno);
  }
  bytes.clear();
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, n);
  const bool failed = std::ferror(in) != 0;
  const int error = errno;
  if (in != stdin) std::fclose(in);
  if (failed) return std::string("cannot read it: ") + std::strerror(error);
  return std::nullopt;
}

}  // namespace

AnswersRun RunWithAnswers(const FormSpec& form) {
  const std::string path = form.answers.value_or("-");
  std::string bytes;
  if (const auto why = LoadAnswers(path, bytes)) {
    AnswersRun run;
    run.error = "--answers " + Quoted(path) + ": " + *why;
    return run;
  }
  return ReadWithAnswers(form, bytes);
}

}  // namespace vellumix::cli
