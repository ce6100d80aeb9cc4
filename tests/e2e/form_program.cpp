// A one-field form on the terminal whose settings come from the command line, for the end-to-end
// tests that need settings the demo does not have (Bell, Confirm) or a field of a given width:
//
//   form_program [--bell] [--confirm] [--width N] [--wait-first]
//
// It paints a title line and one field of unedited input (picture " "), reads the form, and once
// the terminal is given back prints how the read ended and the value, on one line:
//
//   Readkey 272 value [ok        ]
//
// With --wait-first it waits for one key before the read, with the cursor still hidden, so that a
// test can find the terminal in that state. Exit status: RunOnTerminal's (0 when the form was
// read), 2 for a bad command line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vellumix/console.hpp"
#include "vellumix/form.hpp"
#include "vellumix/run_on_terminal.hpp"

namespace {

constexpr const char* kProgram = "form_program";
// What a test waits for: the form is on the screen once this is.
constexpr std::string_view kTitle = "Test form: one field below.";
constexpr int kTitleRow = 2;
constexpr int kFieldRow = 5;
constexpr int kLeftCol = 3;
constexpr int kDefaultWidth = 10;
constexpr int kMaxWidth = 60;  // prompt and delimiters included, it still fits on 80 columns

struct Settings {
  bool bell = false;
  bool confirm = false;
  bool wait_first = false;
  int width = kDefaultWidth;
};

// False when the command line is not understood.
bool Parse(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--bell") {
      s.bell = true;
    } else if (arg == "--confirm") {
      s.confirm = true;
    } else if (arg == "--wait-first") {
      s.wait_first = true;
    } else if (arg == "--width" && i + 1 < argc) {
      s.width = std::atoi(argv[++i]);
      if (s.width < 1 || s.width > kMaxWidth) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!Parse(argc, argv, settings)) {
    std::fprintf(stderr, "usage: %s [--bell] [--confirm] [--width 1-%d] [--wait-first]\n", kProgram,
                 kMaxWidth);
    return 2;
  }
  std::string value;
  std::int16_t readkey = 0;
  const int status = vellumix::RunOnTerminal(kProgram, [&] {
    vellumix::FormState fs;
    fs.Bell = settings.bell ? 1 : 0;
    fs.Confirm = settings.confirm ? 1 : 0;
    vellumix::OpenScreenChannel();
    vellumix::ClearScreen();
    vellumix::Locate(kTitleRow, kLeftCol);
    vellumix::WriteText(kTitle);
    fs.FieldCount = 0;
    vellumix::DeclareField(fs, kFieldRow, kLeftCol,
                           "Field: ", std::string(static_cast<std::size_t>(settings.width), ' '),
                           " ");
    // The cursor is hidden until the read shows it in the field.
    if (settings.wait_first) vellumix::WaitKey();
    std::int16_t current = 1;
    vellumix::ReadForm(fs, current);
    vellumix::FetchValue(fs, value);
    readkey = fs.Readkey;
    vellumix::CloseChannel();
  });
  // The terminal is given back by now: the line goes below the last screen.
  if (status == 0) std::printf("Readkey %d value [%s]\n", readkey, value.c_str());
  return status;
}
