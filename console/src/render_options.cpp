// Terminal detection: what the renderer may assume of a terminal, from its name, its terminfo entry
// where it has one, and the locale.
#include "render_options.hpp"

#include <string_view>

namespace vellumix {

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

}  // namespace vellumix
