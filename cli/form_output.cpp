/*
 * Turns a finished read into the text for standard output. ValuesOutput picks the layout by
 * form.format and passes each value through ValueOut, then through ShellQuoted or JsonString where
 * the format needs escaping. FailureOutput covers runs with no values to print. Everything is
 * returned as a string; nothing is written here.
 */
#include "form_output.hpp"

#include <cstdio>

#include "vellumix/cp437.hpp"
#include "vellumix/form.hpp"

namespace vellumix::cli {
namespace {

constexpr char kQuote = '\'';
constexpr std::string_view kQuoteInQuotes = "'\\''";
constexpr unsigned char kFirstPrintable = 0x20;

// A value as the script gets it: UTF-8, trimmed unless --keep-spaces.
std::string ValueOut(const FormSpec& form, const FormOutcome& outcome, std::size_t i) {
  const std::string& v = outcome.values[i];
  return form.keep_spaces ? Cp437ToUtf8(v) : ValueText(v, form.fields[i].picture);
}

// The parentheses run exit in a subshell, so eval returns the status without ending the calling
// shell.
std::string ExitLine(int status) {
  return "(exit " + std::to_string(status) + ")\n";
}

}  // namespace

// A single quote can't be escaped inside single quotes, so each one closes the string, adds \' and
// reopens it: it's becomes 'it'\''s'.
std::string ShellQuoted(std::string_view text) {
  std::string out(1, kQuote);
  for (const char c : text) {
    if (c == kQuote) {
      out += kQuoteInQuotes;
    } else {
      out += c;
    }
  }
  out += kQuote;
  return out;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Unsigned, or UTF-8 bytes from 0x80 up could compare as negative and be escaped as control
    // characters.
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < kFirstPrintable) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(b));
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// Values and fields pair by index, so outcome.values must not outnumber form.fields.
std::string ValuesOutput(const FormSpec& form, const FormOutcome& outcome) {
  const std::string readkey = std::to_string(outcome.readkey);
  std::string out;
  switch (form.format) {
    case OutputFormat::kLines:
    case OutputFormat::kNull: {
      // With NUL as the end, the result holds embedded NULs: write it by size, not as a C string.
      const char end = form.format == OutputFormat::kNull ? '\0' : '\n';
      for (std::size_t i = 0; i < outcome.values.size(); ++i)
        out += ValueOut(form, outcome, i) + end;
      if (form.print_readkey) out += readkey + end;
      break;
    }
    case OutputFormat::kShell:
      for (std::size_t i = 0; i < outcome.values.size(); ++i)
        out += form.fields[i].name + "=" + ShellQuoted(ValueOut(form, outcome, i)) + "\n";
      if (form.print_readkey) out += std::string(kReadkeyName) + "=" + readkey + "\n";
      // Last, because eval reports the status of its final command.
      out += ExitLine(outcome.status);
      break;
    case OutputFormat::kJson: {
      out = "{";
      for (std::size_t i = 0; i < outcome.values.size(); ++i) {
        if (i > 0) out += ",";
        out += JsonString(form.fields[i].name) + ":" + JsonString(ValueOut(form, outcome, i));
      }
      // The leading comma relies on at least one field before it.
      if (form.print_readkey) out += "," + JsonString(kReadkeyName) + ":" + readkey;
      out += "}\n";
      break;
    }
  }
  return out;
}

std::string FailureOutput(OutputFormat format, int status) {
  return format == OutputFormat::kShell ? ExitLine(status) : std::string();
}

}  // namespace vellumix::cli
