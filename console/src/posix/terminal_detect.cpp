#include "posix/terminal_detect.hpp"

#include <langinfo.h>
#include <locale.h>
#include <termios.h>

#include <string_view>

#include "terminfo/terminfo.hpp"
#include "vellumix/console_error.hpp"

namespace vellumix {
namespace {

// The TERM of a terminal that prints lines and moves no cursor.
constexpr std::string_view kDumbTerminal = "dumb";

// TERM names a terminal that cannot place its cursor: the form cannot be drawn on it.
[[noreturn]] void RefuseTerminal(std::string_view term, std::string_view why) {
  throw TerminalUnavailable("TERM=" + std::string(term) + " " + std::string(why) +
                            "; forms need a terminal with cursor addressing");
}

}  // namespace

RenderOptions OptionsFor(const char* codeset, const char* term, int term_rows, int term_cols,
                         const TerminalProfile* entry) {
  RenderOptions o;
  o.utf8 = codeset != nullptr && std::string_view(codeset) == "UTF-8";
  o.bright_colors = term == nullptr || std::string_view(term) != "linux";
  // Families whose erase fills with the current background, matched as a TERM name or its
  // prefix before a '-' (xterm-256color, rxvt-unicode, tmux-256color). Their terminfo entries
  // say so (bce), except tmux's, whose own screen does it all the same. xterm-kitty is the one
  // name of the xterm family whose entry does not, and so is left out.
  constexpr std::string_view kErasesWithBackground[] = {
      "xterm", "tmux", "linux", "vte", "gnome", "konsole", "alacritty", "rxvt", "putty", "st",
  };
  const std::string_view name = term == nullptr ? std::string_view() : std::string_view(term);
  o.erase_fills_background = false;
  if (name != "xterm-kitty") {
    for (std::string_view family : kErasesWithBackground) {
      if (name.starts_with(family) &&
          (name.size() == family.size() || name[family.size()] == '-')) {
        o.erase_fills_background = true;
      }
    }
  }
  if (entry != nullptr) {
    if (entry->bright_colors) o.bright_colors = *entry->bright_colors;
    if (entry->back_color_erase) o.erase_fills_background = true;
  }
  o.term_rows = term_rows;
  o.term_cols = term_cols;
  return o;
}

std::string EnvironmentCodeset() {
  const locale_t environment = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (environment == static_cast<locale_t>(0)) return {};
  std::string codeset = ::nl_langinfo_l(CODESET, environment);
  ::freelocale(environment);
  return codeset;
}

long LineSpeed(int fd) {
  struct Speed {
    speed_t code;
    long bits_per_second;
  };
  static constexpr Speed kSpeeds[] = {
      {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},     {B150, 150},
      {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},   {B1800, 1800},
      {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200}, {B38400, 38400},
      {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
  };
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return 0;
  const speed_t code = ::cfgetospeed(&t);
  for (const Speed& s : kSpeeds)
    if (s.code == code) return s.bits_per_second;
  return 0;
}

std::optional<TerminalProfile> ProfileForTerm(const char* term, long line_speed) {
  if (term == nullptr) return std::nullopt;
  const std::string_view name(term);
  if (name == kDumbTerminal) RefuseTerminal(name, "is a terminal that cannot move its cursor");
  terminfo::LoadResult found = terminfo::Load(name, terminfo::ProcessEnvironment());
  if (found.status != terminfo::LoadResult::Status::kFound) return std::nullopt;
  TerminalProfile profile = ProfileOf(*found.entry, line_speed);
  if (!profile.cursor_addressing)
    RefuseTerminal(name, "has a terminfo entry without cursor addressing (cup)");
  return profile;
}

}  // namespace vellumix
