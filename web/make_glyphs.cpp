// Writes the page's glyph table (glyphs.hpp) from a .hex font:
//
//   make_glyphs FONT.hex OUT.bin
//
// Run at build time; in a WebAssembly build it runs under node, with the machine's files.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "glyphs.hpp"

namespace {

bool ReadFile(const char* path, std::string& out) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char buf[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_glyphs FONT.hex OUT.bin\n");
    return 2;
  }
  std::string font;
  if (!ReadFile(argv[1], font)) {
    std::fprintf(stderr, "make_glyphs: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::uint8_t> table;
  try {
    table = vellumix::web::GlyphTable(font);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_glyphs: %s: %s\n", argv[1], e.what());
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out || std::fwrite(table.data(), 1, table.size(), out) != table.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "make_glyphs: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
