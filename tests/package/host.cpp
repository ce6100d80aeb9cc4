// A host program's own check of its form, run headlessly on the virtual console: two fields are
// declared, keys typed, and the screen, the colours, the cursor and the fetched values compared
// with what the host expects. Then a Terminal, which run.sh starts without a terminal, must
// refuse to start, and the version header must agree with the package's version (given as
// HOST_EXPECTED_VERSION where the way in tells it). Prints what differs and ends with status 1 on
// any difference.
#include <cstdio>
#include <string>

#include "vellumix/console.hpp"
#include "vellumix/form.hpp"
#include "vellumix/keys.hpp"
#include "vellumix/run_on_terminal.hpp"
#include "vellumix/terminal.hpp"
#include "vellumix/version.hpp"
#include "vellumix/virtual_console.hpp"

// Whichever way a host takes the library in, the library's own headers are not on its include
// path: neither by their folder and name, as the library includes them, nor by their names alone,
// nor under vellumix/.
#if __has_include("core/console.hpp") || __has_include("input/key_decoder.hpp") || \
                                                       __has_include("output/renderer.hpp")
#error "a host can include the library's own headers by their folders"
#endif
#if __has_include("key_decoder.hpp") || __has_include("renderer.hpp")
#error "a host can include the library's own headers by their names"
#endif
#if __has_include("vellumix/key_decoder.hpp") || __has_include("vellumix/renderer.hpp")
#error "a host can include the library's own headers under vellumix/"
#endif

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "host check failed: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  using namespace vellumix;
  VirtualConsole vc;
  vc.Type("ada");
  vc.Feed({KeyOf(key::kEnter)});
  vc.Type("7");
  vc.Feed({KeyOf(key::kEnter)});

  FormState fs;
  fs.FieldFore = 14;
  fs.FieldBack = 1;
  std::string name;
  std::string count;
  try {
    OpenScreenChannel();
    ClearScreen();
    fs.FieldCount = 0;
    DeclareField(fs, 3, 5, "Name  ", std::string(8, ' '), std::string(picture::kUpper));
    DeclareField(fs, 4, 5, "Count ", std::string(3, ' '), std::string(picture::kNumericJustified));
    std::int16_t first = 1;
    ReadForm(fs, first);
    FetchValue(fs, name);
    FetchValue(fs, count);
    CloseChannel();
  } catch (const ConsoleError& e) {
    return ReportError(e);
  }

  Check(name == "ADA     ", "the upper-cased name comes back at its width");
  Check(count == "  7", "the count comes back right-justified");
  Check(fs.Readkey == exitcode::kEnter + exitcode::kChangeMark, "Enter on a changed last field");
  Check(vc.RowText(3).substr(4, 16) == "Name  :ADA     :", "the first field is shown");
  Check(vc.RowText(4).substr(4, 11) == "Count :  7:", "the second field is shown justified");
  Check(vc.ForeAt(3, 12) == 14 && vc.BackAt(3, 12) == 1, "values in the field colours");
  Check(vc.ForeAt(3, 5) == 7 && vc.BackAt(3, 5) == 0, "prompts in the prompt colours");
  Check(vc.CursorRow() == 4, "the cursor ends in the last field");

  // Run without a terminal (no controlling one either): the Terminal says so and takes nothing
  // over.
  bool refused = false;
  try {
    Terminal terminal;
  } catch (const TerminalUnavailable&) {
    refused = true;
  }
  Check(refused, "a Terminal refuses to start without a terminal");

  const std::string parts = std::to_string(VELLUMIX_VERSION_MAJOR) + "." +
                            std::to_string(VELLUMIX_VERSION_MINOR) + "." +
                            std::to_string(VELLUMIX_VERSION_PATCH);
  Check(parts == VELLUMIX_VERSION_STRING && kVersion == parts,
        "the version's parts make up its string");
#ifdef HOST_EXPECTED_VERSION
  Check(kVersion == HOST_EXPECTED_VERSION, "the version header is the package's version");
#endif
  if (failures == 0) std::puts("host check passed");
  return failures == 0 ? 0 : 1;
}
