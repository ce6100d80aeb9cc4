// Compiled terminfo entries, read with the standard library alone: the description of a terminal
// (what its keys send, how to address its cursor, its colours) as the system's terminal database
// holds it.
//
// Parse is pure: bytes in, an entry or the reason they are not one out. It never reads outside
// the bytes it is given, whatever they hold. Load finds the file for a TERM name along the usual
// search path and parses it; the environment it searches by is passed in, so that the search can
// be tested.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumix::terminfo {

// Standard capabilities by their place in an entry's boolean, number and string tables. The
// order of those tables is the same in every compiled entry; only the capabilities used here are
// named.
namespace flag {
inline constexpr int kNoPadChar = 25;       // npc: the terminal has no pad character
inline constexpr int kBackColorErase = 28;  // bce: erase fills with the current background
}  // namespace flag
namespace num {
inline constexpr int kPaddingBaudRate = 5;  // pb: the lowest line speed that needs padding
inline constexpr int kMaxColors = 13;       // colors: how many colours the terminal has
}  // namespace num
namespace str {
inline constexpr int kCursorAddress = 10;      // cup: move the cursor to a row and column
inline constexpr int kKeyDelete = 59;          // kdch1: Delete
inline constexpr int kKeyDown = 61;            // kcud1: Down
inline constexpr int kKeyF1 = 66;              // kf1
inline constexpr int kKeyF10 = 67;             // kf10
inline constexpr int kKeyF2 = 68;              // kf2 (kf2 to kf9 are 68 to 75)
inline constexpr int kKeyHome = 76;            // khome: Home
inline constexpr int kKeyInsert = 77;          // kich1: Insert
inline constexpr int kKeyLeft = 79;            // kcub1: Left
inline constexpr int kKeyNextPage = 81;        // knp: PgDn
inline constexpr int kKeyPrevPage = 82;        // kpp: PgUp
inline constexpr int kKeyRight = 83;           // kcuf1: Right
inline constexpr int kKeyUp = 87;              // kcuu1: Up
inline constexpr int kKeypadLocal = 88;        // rmkx: keypad back to its local mode
inline constexpr int kKeypadTransmit = 89;     // smkx: keypad to transmit mode
inline constexpr int kPadChar = 104;           // pad: the pad character, when not NUL
inline constexpr int kKeyBackTab = 148;        // kcbt: Shift-Tab
inline constexpr int kKeyEnd = 164;            // kend: End
inline constexpr int kKeyShiftDelete = 191;    // kDC
inline constexpr int kKeyShiftEnd = 194;       // kEND
inline constexpr int kKeyShiftHome = 199;      // kHOM
inline constexpr int kKeyShiftInsert = 200;    // kIC
inline constexpr int kKeyShiftLeft = 201;      // kLFT
inline constexpr int kKeyShiftNextPage = 204;  // kNXT
inline constexpr int kKeyShiftPrevPage = 206;  // kPRV
inline constexpr int kKeyShiftRight = 210;     // kRIT
inline constexpr int kKeyF11 = 216;            // kf11 (kf11 to kf63 are 216 to 268)
inline constexpr int kSetForeground = 359;     // setaf: set the foreground by colour number
inline constexpr int kMaxFunctionKey = 63;     // kf63 is the last function key an entry can name

// The string index of function key kf`n`, 1 <= n <= kMaxFunctionKey.
constexpr int KeyF(int n) {
  return n == 1 ? kKeyF1 : n == 10 ? kKeyF10 : n < 10 ? kKeyF2 + (n - 2) : kKeyF11 + (n - 11);
}
}  // namespace str

// One terminal's description. Absent and cancelled capabilities read alike: as absent.
struct Entry {
  // The names line: the terminal's names separated by '|', the last one usually a description.
  std::string names;
  std::vector<bool> booleans;                       // by standard index
  std::vector<int> numbers;                         // by standard index; -1 where absent
  std::vector<std::optional<std::string>> strings;  // by standard index
  // The capabilities beyond the standard tables, by name (kLFT5, kEND5...).
  std::map<std::string, bool, std::less<>> extended_booleans;
  std::map<std::string, int, std::less<>> extended_numbers;
  std::map<std::string, std::string, std::less<>> extended_strings;

  // A capability by its standard index (flag::, num:: and str:: above), or an extended string
  // capability by its name; false or nothing where the entry has none.
  bool Flag(int index) const;
  std::optional<int> Number(int index) const;
  std::optional<std::string_view> String(int index) const;
  std::optional<std::string_view> ExtendedString(std::string_view name) const;
};

// An entry, or why the bytes are not one.
struct ParseResult {
  std::optional<Entry> entry;  // the entry, when the bytes are one
  std::string error;           // set when entry is empty
};

// Parses a compiled entry: the legacy format (16-bit numbers) or the one with 32-bit numbers,
// each with or without the extended capabilities section after it. Any inconsistency (a count
// or offset outside the bytes, a string without its terminator, a negative count) makes the
// whole entry an error.
ParseResult Parse(std::string_view bytes);

// Where Load searches: the environment variables it goes by, unset ones empty.
struct Environment {
  std::optional<std::string> terminfo;       // TERMINFO: a directory searched first
  std::optional<std::string> home;           // HOME: its .terminfo is searched next
  std::optional<std::string> terminfo_dirs;  // TERMINFO_DIRS: directories separated by ':'
};
// The process's own environment.
Environment ProcessEnvironment();

// True when `term` can name an entry: not empty, printable ASCII without spaces, no '/' and no
// "..", at most 255 bytes. Anything else is refused before any path is made of it, so TERM
// cannot steer the search outside the database's directories.
bool IsValidTermName(std::string_view term);

// The directories searched, in order, without repeats: $TERMINFO; $HOME/.terminfo; each
// directory of $TERMINFO_DIRS, an empty element standing for the system location
// (/usr/share/terminfo); then /etc/terminfo, /lib/terminfo and /usr/share/terminfo. Unset and
// empty variables are left out.
std::vector<std::string> SearchDirectories(const Environment& env);

// The files that may hold `term`'s entry, in search order: in each directory, under the first
// letter of the name (x/xterm) and under the first byte in hexadecimal (78/xterm). Empty when
// the name is not valid.
std::vector<std::string> CandidateFiles(std::string_view term, const Environment& env);

// An entry found for a TERM name, or what kept it from being found.
struct LoadResult {
  // How the search ended.
  enum class Status {
    kFound,
    kInvalidName,  // the TERM name is not valid (IsValidTermName): nothing was searched
    kNotFound,     // no file in the search path
    kBroken,       // the first file found is not a valid entry (or could not be read)
  };
  Status status = Status::kNotFound;  // how the search ended
  std::optional<Entry> entry;         // when found
  std::string path;                   // the file found, valid or not
  std::string error;                  // why it is not found: for a person to read
};

// The largest file Load reads: entries are a few kilobytes; anything far larger is not one.
inline constexpr std::size_t kMaxEntryFileBytes = 1 << 20;

// Finds and parses the entry for `term`. The first regular file among CandidateFiles is the
// entry: a broken one is reported as such, and the search does not go on past it.
LoadResult Load(std::string_view term, const Environment& env);

}  // namespace vellumix::terminfo
