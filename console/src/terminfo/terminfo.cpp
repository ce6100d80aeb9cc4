// Compiled terminfo entries. The layout of a compiled entry, every integer little-endian:
//
//   header     six 16-bit integers: magic (0432 legacy, 01036 with 32-bit numbers), the size
//              of the names section, the number of booleans, of numbers, of string offsets, and
//              the size of the string table
//   names      the names line, NUL-terminated
//   booleans   one byte each (1 true; 0 absent; 0xFE cancelled)
//              a pad byte if needed, so the numbers start at an even offset
//   numbers    16-bit (legacy) or 32-bit integers (-1 absent, -2 cancelled)
//   strings    16-bit offsets into the string table (-1 absent, -2 cancelled)
//   table      the strings, each NUL-terminated
//
// and, after a pad byte to an even offset, optionally the extended section:
//
//   header     five 16-bit integers: the numbers of extended booleans, numbers and strings, the
//              number of items in its table (values and names), and the table's size in bytes
//   booleans   one byte each, then a pad byte to an even offset
//   numbers    as wide as the standard ones
//   strings    16-bit offsets of the string values into the table
//   names      16-bit offsets of every extended capability's name (booleans, numbers, strings,
//              in that order), counted from the end of the last string value
//   table      the string values, then the names
//
// Every count, size and offset is checked against the bytes before it is used.
#include "terminfo/terminfo.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>

namespace vellumix::terminfo {
namespace {

constexpr int kLegacyMagic = 0432;
constexpr int kWideNumbersMagic = 01036;
constexpr int kHeaderShorts = 6;
constexpr int kExtendedHeaderShorts = 5;
constexpr int kAbsent = -1;
constexpr int kCancelled = -2;
constexpr std::uint8_t kTrue = 1;

constexpr std::string_view kSystemDirectory = "/usr/share/terminfo";
constexpr std::string_view kDefaultDirectories[] = {"/etc/terminfo", "/lib/terminfo",
                                                    kSystemDirectory};
constexpr std::size_t kMaxTermName = 255;  // one file name

// Reads the bytes front to back; every read checks that the bytes are there.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::size_t Position() const { return pos_; }
  std::size_t Left() const { return bytes_.size() - pos_; }

  // `n` bytes, or nothing when fewer are left.
  std::optional<std::string_view> Take(std::size_t n) {
    if (n > Left()) return std::nullopt;
    const std::string_view part = bytes_.substr(pos_, n);
    pos_ += n;
    return part;
  }
  std::optional<int> Short() {
    const auto b = Take(2);
    if (!b) return std::nullopt;
    const auto lo = static_cast<std::uint8_t>((*b)[0]);
    const auto hi = static_cast<std::uint8_t>((*b)[1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
  }
  std::optional<int> Long() {
    const auto b = Take(4);
    if (!b) return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>((*b)[i]);
    return static_cast<std::int32_t>(v);
  }
  // Skips the pad byte that brings the position to an even offset; false when it is missing.
  bool AlignEven() { return pos_ % 2 == 0 || Take(1).has_value(); }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// The error of a parse, with the place it was found.
ParseResult Broken(std::string what) {
  return {std::nullopt, std::move(what)};
}

// `count` integers of `width` bytes (2 or 4). Negative values other than kAbsent and kCancelled
// are not valid numbers; they read as absent, as cancelled ones do.
bool ReadNumbers(Reader& in, int count, int width, std::vector<int>& out) {
  if (in.Left() / static_cast<std::size_t>(width) < static_cast<std::size_t>(count)) return false;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int v = *(width == 2 ? in.Short() : in.Long());
    out.push_back(v < 0 ? kAbsent : v);
  }
  return true;
}

// `count` 16-bit offsets. False when the bytes run out or an offset is negative other than
// kAbsent and kCancelled (both are stored as kAbsent).
bool ReadOffsets(Reader& in, int count, std::vector<int>& out, std::string& error) {
  if (in.Left() / 2 < static_cast<std::size_t>(count)) {
    error = "its string offsets run past the end of the file";
    return false;
  }
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int v = *in.Short();
    if (v < 0 && v != kAbsent && v != kCancelled) {
      error = "string offset " + std::to_string(i) + " is negative (" + std::to_string(v) + ")";
      return false;
    }
    out.push_back(v < 0 ? kAbsent : v);
  }
  return true;
}

// The NUL-terminated string at `offset` in `table`, or nothing when it starts outside the table
// or has no terminator inside it.
std::optional<std::string> StringAt(std::string_view table, int offset) {
  if (offset < 0 || static_cast<std::size_t>(offset) >= table.size()) return std::nullopt;
  const std::size_t end = table.find('\0', static_cast<std::size_t>(offset));
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(table.substr(static_cast<std::size_t>(offset), end - offset));
}

// The counts of a header: every one must be zero or more.
bool ReadCounts(Reader& in, int n, int* counts) {
  for (int i = 0; i < n; ++i) {
    const auto v = in.Short();
    if (!v || *v < 0) return false;
    counts[i] = *v;
  }
  return true;
}

// The extended section, from its header on, into `e`. An empty string when it is valid.
std::string ParseExtended(Reader& in, int number_width, Entry& e) {
  int counts[kExtendedHeaderShorts];
  if (!ReadCounts(in, kExtendedHeaderShorts, counts))
    return "its extended header is cut off or has a negative count";
  const int n_bools = counts[0], n_numbers = counts[1], n_strings = counts[2];
  const int table_size = counts[4];  // counts[3], the number of items, follows from the rest

  const auto bools = in.Take(static_cast<std::size_t>(n_bools));
  if (!bools) return "its extended booleans run past the end of the file";
  if (!in.AlignEven()) return "its extended section is cut off after the booleans";
  std::vector<int> numbers;
  if (!ReadNumbers(in, n_numbers, number_width, numbers))
    return "its extended numbers run past the end of the file";
  std::vector<int> value_offsets;
  std::string error;
  if (!ReadOffsets(in, n_strings, value_offsets, error)) return "extended: " + error;
  std::vector<int> name_offsets;
  if (!ReadOffsets(in, n_bools + n_numbers + n_strings, name_offsets, error))
    return "extended names: " + error;
  const auto table = in.Take(static_cast<std::size_t>(table_size));
  if (!table) return "its extended string table runs past the end of the file";

  // The values come first in the table; the names start after the last of them.
  std::vector<std::optional<std::string>> values;
  std::size_t names_at = 0;
  for (const int off : value_offsets) {
    if (off == kAbsent) {
      values.emplace_back();
      continue;
    }
    std::optional<std::string> v = StringAt(*table, off);
    if (!v) return "an extended string value lies outside its table";
    names_at = std::max(names_at, static_cast<std::size_t>(off) + v->size() + 1);
    values.push_back(std::move(v));
  }
  const std::string_view names = table->substr(names_at);
  std::vector<std::string> cap_names;
  for (const int off : name_offsets) {
    std::optional<std::string> name = off == kAbsent ? std::nullopt : StringAt(names, off);
    if (!name) return "an extended capability's name lies outside its table";
    cap_names.push_back(std::move(*name));
  }

  std::size_t at = 0;
  for (int i = 0; i < n_bools; ++i, ++at)
    if (static_cast<std::uint8_t>((*bools)[i]) == kTrue) e.extended_booleans[cap_names[at]] = true;
  for (int i = 0; i < n_numbers; ++i, ++at)
    if (numbers[i] != kAbsent) e.extended_numbers[cap_names[at]] = numbers[i];
  for (int i = 0; i < n_strings; ++i, ++at)
    if (values[i]) e.extended_strings[cap_names[at]] = std::move(*values[i]);
  return std::string();
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The whole file at `path`, at most kMaxEntryFileBytes of it; an error when it cannot be read or
// is larger.
std::optional<std::string> ReadFile(const std::string& path, std::string& error) {
  // C's streams rather than C++'s: the entry is a few kilobytes read once, and they bring in no
  // locale or stream machinery for it.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"),
                                                          &std::fclose);
  if (!f) {
    error = "cannot be opened";
    return std::nullopt;
  }
  // A piece at a time: the limit is only a guard, so no buffer of its size is ever made.
  constexpr std::size_t kPiece = 4096;
  std::string bytes;
  char piece[kPiece];
  std::size_t n = 0;
  while ((n = std::fread(piece, 1, kPiece, f.get())) > 0) {
    bytes.append(piece, n);
    if (bytes.size() > kMaxEntryFileBytes) {
      error = "is too large for a terminal description";
      return std::nullopt;
    }
  }
  if (std::ferror(f.get())) {
    error = "cannot be read";
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::string> Variable(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::nullopt : std::optional<std::string>(v);
}

}  // namespace

bool Entry::Flag(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < booleans.size() && booleans[index];
}

std::optional<int> Entry::Number(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= numbers.size()) return std::nullopt;
  const int v = numbers[index];
  return v == kAbsent ? std::nullopt : std::optional<int>(v);
}

std::optional<std::string_view> Entry::String(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= strings.size() || !strings[index])
    return std::nullopt;
  return std::string_view(*strings[index]);
}

std::optional<std::string_view> Entry::ExtendedString(std::string_view name) const {
  const auto it = extended_strings.find(name);
  if (it == extended_strings.end()) return std::nullopt;
  return std::string_view(it->second);
}

ParseResult Parse(std::string_view bytes) {
  Reader in(bytes);
  const auto magic = in.Short();
  if (!magic) return Broken("it is too short for a terminal description");
  if (*magic != kLegacyMagic && *magic != kWideNumbersMagic)
    return Broken("it is not a compiled terminal description (no magic number)");
  const int number_width = *magic == kWideNumbersMagic ? 4 : 2;
  int counts[kHeaderShorts - 1];
  if (!ReadCounts(in, kHeaderShorts - 1, counts))
    return Broken("its header is cut off or has a negative count");
  const int names_size = counts[0], n_bools = counts[1], n_numbers = counts[2];
  const int n_strings = counts[3], table_size = counts[4];

  Entry e;
  const auto names = in.Take(static_cast<std::size_t>(names_size));
  if (!names) return Broken("its names run past the end of the file");
  const std::size_t names_end = names->find('\0');
  if (names_end == std::string_view::npos) return Broken("its names have no terminator");
  e.names = std::string(names->substr(0, names_end));

  const auto bools = in.Take(static_cast<std::size_t>(n_bools));
  if (!bools) return Broken("its booleans run past the end of the file");
  for (const char b : *bools) e.booleans.push_back(static_cast<std::uint8_t>(b) == kTrue);
  if (!in.AlignEven()) return Broken("it is cut off after the booleans");
  if (!ReadNumbers(in, n_numbers, number_width, e.numbers))
    return Broken("its numbers run past the end of the file");
  std::vector<int> offsets;
  std::string error;
  if (!ReadOffsets(in, n_strings, offsets, error)) return Broken(error);
  const auto table = in.Take(static_cast<std::size_t>(table_size));
  if (!table) return Broken("its string table runs past the end of the file");
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    if (offsets[i] == kAbsent) {
      e.strings.emplace_back();
      continue;
    }
    std::optional<std::string> s = StringAt(*table, offsets[i]);
    if (!s) return Broken("string " + std::to_string(i) + " lies outside the string table");
    e.strings.push_back(std::move(s));
  }

  // The extended section, if there is one: anything after the pad byte.
  if (in.Left() > 0 && in.AlignEven() && in.Left() > 0) {
    error = ParseExtended(in, number_width, e);
    if (!error.empty()) return Broken(error);
  }
  return {std::move(e), std::string()};
}

Environment ProcessEnvironment() {
  return {Variable("TERMINFO"), Variable("HOME"), Variable("TERMINFO_DIRS")};
}

bool IsValidTermName(std::string_view term) {
  if (term.empty() || term.size() > kMaxTermName) return false;
  if (term.find("..") != std::string_view::npos) return false;
  return std::all_of(term.begin(), term.end(),
                     [](char c) { return c > ' ' && c < '\x7F' && c != '/'; });
}

std::vector<std::string> SearchDirectories(const Environment& env) {
  std::vector<std::string> dirs;
  const auto add = [&dirs](std::string_view dir) {
    if (!dir.empty() && std::find(dirs.begin(), dirs.end(), dir) == dirs.end())
      dirs.emplace_back(dir);
  };
  if (env.terminfo) add(*env.terminfo);
  if (env.home && !env.home->empty()) add(*env.home + "/.terminfo");
  if (env.terminfo_dirs && !env.terminfo_dirs->empty()) {
    std::string_view rest = *env.terminfo_dirs;
    for (;;) {
      const std::size_t colon = rest.find(':');
      const std::string_view dir = rest.substr(0, colon);
      add(dir.empty() ? kSystemDirectory : dir);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const std::string_view dir : kDefaultDirectories) add(dir);
  return dirs;
}

std::vector<std::string> CandidateFiles(std::string_view term, const Environment& env) {
  std::vector<std::string> files;
  if (!IsValidTermName(term)) return files;
  static constexpr char kHex[] = "0123456789abcdef";
  const auto first = static_cast<std::uint8_t>(term[0]);
  const std::string letter(1, term[0]);
  const std::string hex{kHex[first >> 4], kHex[first & 0x0F]};
  for (const std::string& dir : SearchDirectories(env)) {
    files.push_back(dir + "/" + letter + "/" + std::string(term));
    files.push_back(dir + "/" + hex + "/" + std::string(term));
  }
  return files;
}

LoadResult Load(std::string_view term, const Environment& env) {
  LoadResult r;
  if (!IsValidTermName(term)) {
    r.status = LoadResult::Status::kInvalidName;
    r.error = "the terminal name is not one a description can have";
    return r;
  }
  for (const std::string& path : CandidateFiles(term, env)) {
    if (!IsRegularFile(path)) continue;
    r.path = path;
    std::string error;
    const std::optional<std::string> bytes = ReadFile(path, error);
    if (!bytes) {
      r.status = LoadResult::Status::kBroken;
      r.error = path + " " + error;
      return r;
    }
    ParseResult p = Parse(*bytes);
    if (!p.entry) {
      r.status = LoadResult::Status::kBroken;
      r.error = path + ": " + p.error;
      return r;
    }
    r.status = LoadResult::Status::kFound;
    r.entry = std::move(p.entry);
    return r;
  }
  r.status = LoadResult::Status::kNotFound;
  r.error = "no description of the terminal was found";
  return r;
}

}  // namespace vellumix::terminfo
