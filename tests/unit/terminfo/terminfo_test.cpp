// The terminfo reader: compiled entries written here byte by byte in both formats, with and
// without the extended section; broken and hostile files; the search path; and the real entries
// of the system's database, whose keys must all decode.
#include "terminfo/terminfo.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vellumix::terminfo {
namespace {

namespace fs = std::filesystem;

// In octal as written, 0432 is 0x011A and goes into the file low byte first as 1A 01; 01036 is
// 0x021E and goes in as 1E 02.
constexpr int kLegacyMagic = 0432;
constexpr int kWideMagic = 01036;

// A compiled entry, laid out as the database's compiler writes one.
struct Fixture {
  bool wide = false;  // 32-bit numbers
  std::string names = "test|a terminal of the tests";
  std::vector<std::uint8_t> booleans;
  std::vector<int> numbers;                         // -1 absent, -2 cancelled
  std::vector<std::optional<std::string>> strings;  // nullopt: absent
  // An index here wins over whatever `strings` holds at the same place, so that slot still has to
  // exist in `strings` for its -2 to be written.
  std::vector<int> cancelled_strings;               // indices written as -2
  bool extended = false;
  std::vector<std::pair<std::string, bool>> ext_booleans;
  std::vector<std::pair<std::string, int>> ext_numbers;
  std::vector<std::pair<std::string, std::optional<std::string>>> ext_strings;

  // Where the parts start in Bytes(): filled in by it.
  mutable std::size_t string_offsets_at = 0;
  mutable std::size_t base_size = 0;  // the bytes before the extended section and its pad
  // This field and the two after it keep their old values when `extended` is false, because
  // Bytes() returns before it reaches them.
  mutable std::size_t ext_header_at = 0;
  mutable std::size_t ext_value_offsets_at = 0;
  mutable std::size_t ext_name_offsets_at = 0;

  // Low byte first whatever the host's byte order. A negative value comes out in two's complement,
  // so -2 becomes FE FF; bits above the sixteenth are dropped without notice.
  static void Put16(std::string& out, int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  }
  void PutNumber(std::string& out, int v) const {
    Put16(out, v);
    // The high half follows the low half. For 16777216 (0x01000000) the bytes are 00 00 00 01; a
    // negative number gets FF FF here, so -1 and -2 stay -1 and -2 when read as 32 bits.
    if (wide) Put16(out, v < 0 ? -1 : v >> 16);
  }
  // Evenness is measured from the start of the whole entry, not of the section just written, so
  // this must run on the complete output so far.
  static void Pad(std::string& out) {
    if (out.size() % 2 != 0) out += '\0';
  }

  // The string table is built first because the header, which comes before it in the file, needs
  // its size and the offsets into it. The order of the appends after that is the file's layout,
  // and changing it changes what the parser sees.
  std::string Bytes() const {
    std::string table;
    std::vector<int> offsets;
    for (std::size_t i = 0; i < strings.size(); ++i) {
      // Tested before the value itself, so that a slot both empty and listed as cancelled gets -2
      // and not -1.
      if (std::find(cancelled_strings.begin(), cancelled_strings.end(), i) !=
          cancelled_strings.end()) {
        offsets.push_back(-2);
      } else if (!strings[i]) {
        offsets.push_back(-1);
      } else {
        // The offset is taken before the string is appended, so it is the string's first byte.
        // Rich()'s strings take 4, 2 and 17 bytes with their NULs, which gives the offsets 0, -1,
        // 4, 6, -2 and a table of 23 bytes.
        offsets.push_back(static_cast<int>(table.size()));
        table += *strings[i] + '\0';
      }
    }
    std::string out;
    // Six 16-bit fields make a 12-byte header, each at an even offset: magic at 0, names size at
    // 2, then the counts of booleans, numbers and strings at 4, 6 and 8, and the string table's
    // size at 10. The hostile patches rely on these positions.
    Put16(out, wide ? kWideMagic : kLegacyMagic);
    Put16(out, static_cast<int>(names.size() + 1));
    Put16(out, static_cast<int>(booleans.size()));
    Put16(out, static_cast<int>(numbers.size()));
    Put16(out, static_cast<int>(strings.size()));
    Put16(out, static_cast<int>(table.size()));
    out += names + '\0';
    for (const std::uint8_t b : booleans) out += static_cast<char>(b);
    // Numbers start at an even offset. In Rich() the header and the names and booleans end at 12 +
    // 33 = 45, so one NUL moves the numbers to 46.
    Pad(out);
    for (const int n : numbers) PutNumber(out, n);
    string_offsets_at = out.size();
    for (const int o : offsets) Put16(out, o);
    out += table;
    // Taken before any padding. For Rich() it is 93 in the legacy format and 107 in the wide one,
    // both odd, so a pad byte does precede the extended header.
    base_size = out.size();
    if (!extended) return out;

    Pad(out);
    std::string values, cap_names;
    std::vector<int> value_offsets, name_offsets;
    // Counts the strings in the extended table: each present value and each capability name.
    // Rich() has 2 values and 7 names, so 9 is written.
    int items = 0;
    for (const auto& [name, value] : ext_strings) {
      // An absent value gets -1 and takes no room in the table, but its name is still listed, so
      // names and values keep matching by position.
      value_offsets.push_back(value ? static_cast<int>(values.size()) : -1);
      // The comma keeps both steps under the `if`: an absent value adds neither bytes nor an item.
      if (value) values += *value + '\0', ++items;
    }
    const auto add_name = [&](const std::string& name) {
      // Name offsets count from the first name, not from the start of the shared table: "AX" is at
      // 0 even though the values come before it in the file.
      name_offsets.push_back(static_cast<int>(cap_names.size()));
      cap_names += name + '\0';
      ++items;
    };
    // Names carry no type of their own; booleans, numbers and strings must be named in this order,
    // the order of their counts in the header, or a name would land on the wrong kind of value.
    for (const auto& b : ext_booleans) add_name(b.first);
    for (const auto& n : ext_numbers) add_name(n.first);
    for (const auto& s : ext_strings) add_name(s.first);
    ext_header_at = out.size();
    Put16(out, static_cast<int>(ext_booleans.size()));
    Put16(out, static_cast<int>(ext_numbers.size()));
    Put16(out, static_cast<int>(ext_strings.size()));
    Put16(out, items);
    // One size covers both halves of the table. For Rich() that is 14 bytes of values and 32 of
    // names, 46 in all.
    Put16(out, static_cast<int>(values.size() + cap_names.size()));
    for (const auto& b : ext_booleans) out += static_cast<char>(b.second ? 1 : 0);
    Pad(out);
    for (const auto& n : ext_numbers) PutNumber(out, n.second);
    ext_value_offsets_at = out.size();
    for (const int o : value_offsets) Put16(out, o);
    ext_name_offsets_at = out.size();
    for (const int o : name_offsets) Put16(out, o);
    return out + values + cap_names;
  }
};

// An entry with a little of everything: an odd-sized names section and an odd number of
// booleans (so pad bytes are needed), absent and cancelled values, and an extended section.
Fixture Rich(bool wide) {
  // One fixture serves both formats, as only the magic and the width of the numbers depend on
  // `wide`.
  Fixture f;
  f.wide = wide;
  f.names = "rich|rich-16|a rich terminal";  // 29 bytes with its NUL
  f.booleans = {1, 0, 0xFE, 1};              // 29 + 4 = 33: a pad byte follows
  f.numbers = {80, -1, 24, -2, 8, 0, 7};
  f.strings = {"\x1B[Z", std::nullopt, "\r", "\x1B[%i%p1%d;%p2%dr", std::nullopt};
  // strings[4] is nullopt as well, but this makes the file hold -2 there, while strings[1] is left
  // as a plain -1.
  f.cancelled_strings = {4};
  f.extended = true;
  f.ext_booleans = {{"AX", true}, {"XT", true}, {"Gone", false}};  // odd: a pad byte
  f.ext_numbers = {{"U8", 1}};
  f.ext_strings = {{"kLFT5", "\x1B[1;5D"}, {"kNone", std::nullopt}, {"kEND5", "\x1B[1;5F"}};
  return f;
}

// The parameter is Fixture::wide, so each test below runs once per format.
class ParseBothFormats : public testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Formats, ParseBothFormats, testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Wide" : "Legacy"; });

TEST_P(ParseBothFormats, EveryPartIsRead) {
  const Fixture f = Rich(GetParam());
  const ParseResult r = Parse(f.Bytes());
  ASSERT_TRUE(r.entry) << r.error;
  const Entry& e = *r.entry;
  EXPECT_EQ(e.names, "rich|rich-16|a rich terminal");
  EXPECT_EQ(e.booleans, (std::vector<bool>{true, false, false, true})) << "0xFE is cancelled";
  EXPECT_TRUE(e.Flag(0));
  EXPECT_FALSE(e.Flag(2));
  // An index past the table is a capability the entry lacks, not an error; Number(7), one past the
  // last number, and String(-1) are held to the same rule below.
  EXPECT_FALSE(e.Flag(99));
  EXPECT_EQ(e.Number(0), 80);
  EXPECT_EQ(e.Number(1), std::nullopt);
  EXPECT_EQ(e.Number(2), 24);
  EXPECT_EQ(e.Number(3), std::nullopt) << "cancelled";
  // A stored 0 is a value and has to stay distinct from an absent one.
  EXPECT_EQ(e.Number(5), 0);
  EXPECT_EQ(e.Number(6), 7);
  EXPECT_EQ(e.Number(7), std::nullopt);
  EXPECT_EQ(e.String(0), "\x1B[Z");
  EXPECT_EQ(e.String(1), std::nullopt);
  EXPECT_EQ(e.String(3), "\x1B[%i%p1%d;%p2%dr");
  EXPECT_EQ(e.String(4), std::nullopt) << "cancelled";
  EXPECT_EQ(e.String(-1), std::nullopt);
  // "Gone" was written as false and must not appear in the map at all.
  EXPECT_EQ(e.extended_booleans,
            (std::map<std::string, bool, std::less<>>{{"AX", true}, {"XT", true}}));
  EXPECT_EQ(e.extended_numbers, (std::map<std::string, int, std::less<>>{{"U8", 1}}));
  EXPECT_EQ(e.ExtendedString("kLFT5"), "\x1B[1;5D");
  // kNone's -1 sits between the two values, so a reader that paired names only with the present
  // values would give this one the wrong name.
  EXPECT_EQ(e.ExtendedString("kEND5"), "\x1B[1;5F") << "after an absent value";
  EXPECT_EQ(e.ExtendedString("kNone"), std::nullopt);
  EXPECT_EQ(e.extended_strings.size(), 2u);
}

TEST_P(ParseBothFormats, WithoutExtendedSectionAndWithEmptyTables) {
  Fixture f = Rich(GetParam());
  f.extended = false;
  // The file now ends right behind the string table at an odd length, without a pad byte, and must
  // still be accepted.
  ParseResult r = Parse(f.Bytes());
  ASSERT_TRUE(r.entry) << r.error;
  EXPECT_EQ(r.entry->String(3), "\x1B[%i%p1%d;%p2%dr");
  EXPECT_TRUE(r.entry->extended_strings.empty());

  // With every table empty the entry is 12 bytes of header and 2 of names, and nothing else.
  Fixture empty;
  empty.wide = GetParam();
  empty.names = "e";  // two bytes with its NUL, no booleans: no pad
  r = Parse(empty.Bytes());
  ASSERT_TRUE(r.entry) << r.error;
  EXPECT_EQ(r.entry->names, "e");
  EXPECT_TRUE(r.entry->strings.empty());
}

TEST(Parse, NumbersPastSixteenBitsOnlyInTheWideFormat) {
  Fixture f;
  f.wide = true;
  // 16777216 has only zeros in its low 16 bits, so reading half of the number would give 0. The
  // 256 after it shows that the reader moves on by four bytes per number.
  f.numbers = {80, 16777216, 256};
  const ParseResult r = Parse(f.Bytes());
  ASSERT_TRUE(r.entry) << r.error;
  EXPECT_EQ(r.entry->Number(1), 16777216);
  EXPECT_EQ(r.entry->Number(2), 256);
}

// The system's own entry, for what the terminal's device relies on.
TEST(Parse, RealXterm256ColorEntry) {
  // An empty environment leaves just the system directories, so the variables of whoever runs the
  // test have no influence.
  const LoadResult r = Load("xterm-256color", Environment{});
  // Only a missing entry skips the test; one that is found but cannot be parsed fails it on the
  // next line.
  if (r.status == LoadResult::Status::kNotFound) GTEST_SKIP() << "no xterm-256color entry here";
  ASSERT_TRUE(r.entry) << r.error;
  const Entry& e = *r.entry;
  EXPECT_TRUE(e.names.starts_with("xterm-256color|")) << e.names;
  EXPECT_EQ(e.String(str::kCursorAddress), "\x1B[%i%p1%d;%p2%dH");
  EXPECT_EQ(e.String(str::kKeypadTransmit), "\x1B[?1h\x1B=");
  EXPECT_EQ(e.String(str::kKeypadLocal), "\x1B[?1l\x1B>");
  EXPECT_EQ(e.String(str::kKeyUp), "\x1BOA");
  EXPECT_EQ(e.String(str::kKeyHome), "\x1BOH");
  EXPECT_EQ(e.String(str::kKeyDelete), "\x1B[3~");
  EXPECT_EQ(e.String(str::KeyF(1)), "\x1BOP");
  EXPECT_EQ(e.String(str::KeyF(10)), "\x1B[21~");
  EXPECT_EQ(e.String(str::KeyF(12)), "\x1B[24~");
  EXPECT_EQ(e.String(str::KeyF(13)), "\x1B[1;2P");
  EXPECT_EQ(e.String(str::KeyF(63)), "\x1B[1;4R");
  EXPECT_EQ(e.String(str::kKeyShiftLeft), "\x1B[1;2D");
  EXPECT_EQ(e.String(str::kKeyBackTab), "\x1B[Z");
  EXPECT_EQ(e.ExtendedString("kLFT5"), "\x1B[1;5D");
  EXPECT_EQ(e.ExtendedString("kEND5"), "\x1B[1;5F");
  EXPECT_EQ(e.Number(num::kMaxColors), 256);
  EXPECT_TRUE(e.Flag(flag::kBackColorErase));
}

// Broken files: each is an error with a reason, and nothing is read outside the bytes (the
// sanitizer build would report it).
TEST(Parse, EveryTruncationIsAnErrorOrTheEntryWithoutItsExtendedSection) {
  for (const bool wide : {false, true}) {
    const Fixture f = Rich(wide);
    // Bytes() has to run before base_size is read in the loop. `bytes` also has to outlive the
    // views cut from it.
    const std::string bytes = f.Bytes();
    // The full length is left out, since that one parses whole. For the legacy entry of 176 bytes
    // the cuts are 0 to 175, and only 93 and 94 give an entry.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      SCOPED_TRACE("wide " + std::to_string(wide) + ", cut to " + std::to_string(n));
      const ParseResult r = Parse(std::string_view(bytes).substr(0, n));
      // Cut right after the string table (or its pad byte), what is left is a whole entry.
      if (n == f.base_size || n == f.base_size + 1) {
        ASSERT_TRUE(r.entry) << r.error;
        EXPECT_TRUE(r.entry->extended_strings.empty());
      } else {
        EXPECT_FALSE(r.entry);
        EXPECT_FALSE(r.error.empty());
      }
    }
  }
}

// A patch of two bytes (a 16-bit value) at an offset of the fixture's bytes.
struct Patch {
  const char* name;
  std::size_t at;
  int value;
};

TEST(Parse, HostileHeadersAndOffsets) {
  Fixture f = Rich(false);
  // Called first because it fills in the offsets read on the next lines. The legacy format is used
  // throughout, where each patched field is 16 bits wide.
  const std::string good = f.Bytes();
  const std::size_t strings_at = f.string_offsets_at;
  const std::size_t ext_at = f.ext_header_at;
  const std::size_t values_at = f.ext_value_offsets_at;
  constexpr int kExtendedCaps = 7;
  // Seven 2-byte name offsets, one for each of 3 booleans, 1 number and 3 strings, so the last is
  // 12 bytes after the first. Adding a capability to Rich() means changing the count.
  const std::size_t last_name_at = f.ext_name_offsets_at + 2 * (kExtendedCaps - 1);
  // The table runs to the end of the file, so its size is what remains behind the name offsets:
  // 176 - 130 = 46. The last patch writes 45.
  const int ext_table_size =
      static_cast<int>(good.size() - (f.ext_name_offsets_at + 2 * kExtendedCaps));
  // 0x7FFF is the largest positive 16-bit value, so it tests the bounds and not the sign. The
  // names size of 3 covers just "ric", which has no NUL in it.
  const Patch patches[] = {
      {"not a magic number", 0, 0x1234},
      {"the other byte order's magic", 0, 0x1A01},
      {"names size negative", 2, -1},
      {"names size past the end", 2, 0x7FFF},
      {"boolean count negative", 4, -5},
      {"boolean count huge", 4, 0x7FFF},
      {"number count negative", 6, -2},
      {"number count huge", 6, 0x7FFF},
      {"string count negative", 8, -1},
      {"string count huge", 8, 0x7FFF},
      {"string table size negative", 10, -1},
      {"string table size huge", 10, 0x7FFF},
      {"names without their NUL", 2, 3},
      {"string offset past the table", strings_at, 0x7000},
      {"string offset negative, not -1 or -2", strings_at, -3},
      {"extended boolean count negative", ext_at, -1},
      {"extended boolean count huge", ext_at, 0x7FFF},
      {"extended number count huge", ext_at + 2, 0x7FFF},
      {"extended string count huge", ext_at + 4, 0x7FFF},
      {"extended string count negative", ext_at + 4, -7},
      {"extended table size huge", ext_at + 8, 0x7FFF},
      {"extended table size negative", ext_at + 8, -1},
      {"extended value offset past its table", values_at, 900},
      {"extended value offset negative", values_at, -9},
      {"extended name offset past its table", last_name_at, 500},
      {"extended name offset negative", last_name_at, -3},
      {"extended table one byte short: the last name loses its NUL", ext_at + 8,
       ext_table_size - 1},
  };
  for (const Patch& p : patches) {
    SCOPED_TRACE(p.name);
    std::string bytes = good;
    // Indexing a string is unchecked, so a patch whose offset went stale stops here and does not
    // write past the end.
    ASSERT_LT(p.at + 1, bytes.size());
    bytes[p.at] = static_cast<char>(p.value & 0xFF);
    bytes[p.at + 1] = static_cast<char>((p.value >> 8) & 0xFF);
    const ParseResult r = Parse(bytes);
    EXPECT_FALSE(r.entry);
    EXPECT_FALSE(r.error.empty());
  }
  // The patches miss nothing: the unpatched bytes parse.
  EXPECT_TRUE(Parse(good).entry);
}

TEST(Parse, StringWithoutItsTerminator) {
  Fixture f = Rich(false);
  f.extended = false;
  std::string bytes = f.Bytes();
  bytes.pop_back();  // the last string's NUL, and the table's size one less to match
  // The low byte of the string table's size goes from 23 to 22, so no borrow from the high byte is
  // needed. Dropping the file's last byte hits the string table only because the extended section
  // is off.
  bytes[10] = static_cast<char>(bytes[10] - 1);
  const ParseResult r = Parse(bytes);
  EXPECT_FALSE(r.entry);
  EXPECT_FALSE(r.error.empty());
}

// --- The search path ---

TEST(SearchPath, TermNames) {
  const struct {
    const char* term;
    bool valid;
  } cases[] = {
      {"xterm", true},        {"xterm-256color", true}, {"rxvt-unicode-256color", true},
      {"screen.xterm", true}, {"xterm+pcf2", true},     {"", false},
      {"../../etc/x", false}, {"a/b", false},           {"/abs", false},
      {"..", false},          {"x..y", false},          {"x y", false},
      {"x\ty", false},        {"x\x7F", false},         {"\xC3\xA9t", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidTermName(c.term), c.valid) << c.term;
  // The length is passed explicitly; built from the literal alone, the string would end at the NUL
  // and be the valid name "x".
  EXPECT_FALSE(IsValidTermName(std::string("x\0y", 3)));
  EXPECT_TRUE(IsValidTermName(std::string(255, 'x')));
  EXPECT_FALSE(IsValidTermName(std::string(256, 'x')));
  // A refused name yields no paths at all, so a caller that only walks the list cannot leave the
  // directories.
  EXPECT_TRUE(CandidateFiles("../x", Environment{}).empty());
}

TEST(SearchPath, Directories) {
  using Dirs = std::vector<std::string>;
  const Dirs system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  // Appends the system directories that are not listed yet, in system order. From {"/a",
  // "/lib/terminfo"} it makes /a, /lib/terminfo, /etc/terminfo, /usr/share/terminfo.
  const auto with_system = [&](Dirs d) {
    for (const std::string& s : system)
      if (std::find(d.begin(), d.end(), s) == d.end()) d.push_back(s);
    return d;
  };
  const struct {
    const char* name;
    Environment env;
    Dirs expected;
  } cases[] = {
      {"nothing set", {}, system},
      {"TERMINFO first, then HOME",
       {"/ti", "/home/u", std::nullopt},
       with_system({"/ti", "/home/u/.terminfo"})},
      {"empty variables are left out", {"", "", ""}, system},
      {"TERMINFO_DIRS in order, after HOME",
       {std::nullopt, "/h", "/a:/b"},
       with_system({"/h/.terminfo", "/a", "/b"})},
      {"an empty element is the system location, in its place",
       {std::nullopt, std::nullopt, "/a::/b"},
       {"/a", "/usr/share/terminfo", "/b", "/etc/terminfo", "/lib/terminfo"}},
      {"leading and trailing empty elements",
       {std::nullopt, std::nullopt, ":/a:"},
       {"/usr/share/terminfo", "/a", "/etc/terminfo", "/lib/terminfo"}},
      {"repeats are searched once",
       {"/a", std::nullopt, "/a:/lib/terminfo:/a"},
       with_system({"/a", "/lib/terminfo"})},
  };
  for (const auto& c : cases) EXPECT_EQ(SearchDirectories(c.env), c.expected) << c.name;
}

// Each directory is tried by first letter and then by that letter's code in hex: x is 0x78 and E
// is 0x45. The last candidate is therefore the hex form in the last system directory.
TEST(SearchPath, BothDirectoryLayouts) {
  const Environment env{"/ti", std::nullopt, std::nullopt};
  const std::vector<std::string> files = CandidateFiles("xterm", env);
  ASSERT_GE(files.size(), 2u);
  EXPECT_EQ(files[0], "/ti/x/xterm");
  EXPECT_EQ(files[1], "/ti/78/xterm");
  EXPECT_EQ(CandidateFiles("Eterm", env)[1], "/ti/45/Eterm");
  EXPECT_EQ(files.back(), "/usr/share/terminfo/78/xterm");
}

// A scratch directory, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vellumix-terminfo-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer it is given, so it needs writable storage and
    // `pattern` holds the real name only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    fs::remove_all(path_, ec);
  }
  std::string Path() const { return path_.string(); }
  // Writes `bytes` to `relative`, making its directories.
  void Write(const std::string& relative, const std::string& bytes) const {
    const fs::path p = path_ / relative;
    fs::create_directories(p.parent_path());
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file, so a Load() right after it sees all the bytes.
    std::ofstream(p, std::ios::binary) << bytes;
  }

 private:
  fs::path path_;
};

// The names serve as a label: the tests read them back to tell which of several files was loaded.
std::string EntryNamed(const std::string& names) {
  Fixture f;
  f.names = names;
  return f.Bytes();
}

TEST(Load, FirstFileAlongThePathWins) {
  TempDir ti, home, dirs;
  ti.Write("78/hexonly", EntryNamed("wrong layout"));  // 78 is x, not h: never looked at
  home.Write(".terminfo/x/xt", EntryNamed("home"));
  dirs.Write("78/xt", EntryNamed("dirs"));
  dirs.Write("68/hexonly", EntryNamed("hex layout"));
  // The missing first directory must be passed over without ending the search.
  const Environment env{ti.Path(), home.Path(), "/nonexistent:" + dirs.Path()};

  LoadResult r = Load("xt", env);
  ASSERT_EQ(r.status, LoadResult::Status::kFound) << r.error;
  EXPECT_EQ(r.entry->names, "home");
  EXPECT_EQ(r.path, home.Path() + "/.terminfo/x/xt");

  // The same environment now gives another answer, so TERMINFO comes before HOME and the earlier
  // result is not reused.
  ti.Write("x/xt", EntryNamed("terminfo"));
  r = Load("xt", env);
  ASSERT_TRUE(r.entry);
  EXPECT_EQ(r.entry->names, "terminfo");

  // h is 0x68, so the file under 68 in the last directory is the match.
  r = Load("hexonly", env);
  ASSERT_TRUE(r.entry) << r.error;
  EXPECT_EQ(r.entry->names, "hex layout");
}

TEST(Load, BrokenMissingAndRefused) {
  TempDir ti, later;
  // The magic is right, but the next two bytes, a space and an n, read as a names size of 0x6E20
  // (28192) in a file of 15 bytes.
  ti.Write("b/broken", "\x1A\x01 not an entry");
  later.Write("b/broken", EntryNamed("good"));
  const Environment env{ti.Path(), std::nullopt, later.Path()};

  LoadResult r = Load("broken", env);
  EXPECT_EQ(r.status, LoadResult::Status::kBroken);
  EXPECT_FALSE(r.entry) << "a broken file is that file's error; the search stops there";
  EXPECT_EQ(r.path, ti.Path() + "/b/broken");
  EXPECT_NE(r.error.find(r.path), std::string::npos) << r.error;

  // A directory or a FIFO where a file would be is not an entry: passed over, never opened.
  fs::create_directories(ti.Path() + "/d/dir");
  later.Write("d/dir", EntryNamed("after a directory"));
  fs::create_directories(ti.Path() + "/f");
  // Opening a FIFO for reading normally blocks until a writer comes, so a loader that tried it
  // would hang this test.
  ASSERT_EQ(::mkfifo((ti.Path() + "/f/fifo").c_str(), 0600), 0);
  later.Write("f/fifo", EntryNamed("after a fifo"));
  r = Load("dir", env);
  ASSERT_TRUE(r.entry) << r.error;
  EXPECT_EQ(r.entry->names, "after a directory");
  r = Load("fifo", env);
  ASSERT_TRUE(r.entry) << r.error;
  EXPECT_EQ(r.entry->names, "after a fifo");

  // Too large to be an entry.
  ti.Write("h/huge", std::string(kMaxEntryFileBytes + 1, '\x1A'));
  EXPECT_EQ(Load("huge", env).status, LoadResult::Status::kBroken);

  EXPECT_EQ(Load("nosuchterminal-vellumix", env).status, LoadResult::Status::kNotFound);
  // A name that would leave the directories is refused before anything is looked at, even where
  // a file of that path exists.
  ti.Write("escape", EntryNamed("outside"));
  r = Load("../escape", Environment{ti.Path() + "/x", std::nullopt, std::nullopt});
  EXPECT_EQ(r.status, LoadResult::Status::kInvalidName);
  EXPECT_FALSE(r.entry);
  EXPECT_EQ(Load("", env).status, LoadResult::Status::kInvalidName);
}

}  // namespace
}  // namespace vellumix::terminfo
