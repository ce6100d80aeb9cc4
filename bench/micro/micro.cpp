// Micro-benchmarks of the hot paths on the virtual console: one keystroke through EditField for
// each kind of key, one renderer update, and the key decoder's cost per key and per byte.
//
// A keystroke benchmark runs EditField over a long key script that never leaves the field (a
// cycle of keys repeated, then Enter), refilled before every iteration outside the timing, and
// reports the time per key (items_per_second inverted: see the "per key" counter). Each cycle
// is mostly the key being measured, plus at most one key that puts the cursor back where the
// measured key can go on (Home or End); the cycle is named with the benchmark.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/shadow.hpp"
#include "input/key_decoder.hpp"
#include "output/renderer.hpp"
#include "support/key_names.hpp"
#include "vellumix/console.hpp"
#include "vellumix/form.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix {
namespace {

constexpr int kCycles = 400;     // cycles per iteration: a script of about 10,000 keys
constexpr int kFieldWidth = 25;  // the demonstration's first field
constexpr std::int16_t kRow = 10;
constexpr std::int16_t kCol = 12;
const std::string kPrompt = "Accepts Unedited Input  --> ";
const std::string kAnyPicture = " ";

using key_names::Key;

// The cycle repeated, then Enter to leave the field.
std::vector<std::string> Script(const std::vector<std::string>& cycle) {
  std::vector<std::string> keys;
  keys.reserve(cycle.size() * kCycles + 1);
  for (int i = 0; i < kCycles; ++i) keys.insert(keys.end(), cycle.begin(), cycle.end());
  keys.push_back(Key("<Enter>"));
  return keys;
}

// `text` repeated to `n` bytes.
std::string Cycle(const std::string& text, std::size_t n) {
  std::string s;
  while (s.size() < n) s += text;
  s.resize(n);
  return s;
}

std::vector<std::string> Repeat(std::string k, int n) {
  return std::vector<std::string>(n, k);
}

std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs EditField on a half-filled field over `keys` once per iteration.
void RunField(benchmark::State& state, const std::vector<std::string>& keys) {
  VirtualConsole vc;
  FormState fs;
  OpenScreenChannel();
  ClearScreen();
  std::string value = "The quick brown fox      ";
  for (auto _ : state) {
    state.PauseTiming();
    vc.Feed(keys);
    state.ResumeTiming();
    EditField(fs, kRow, kCol, kPrompt, value, kAnyPicture);
    benchmark::DoNotOptimize(value);
  }
  if (fs.Readkey % exitcode::kChangeMark != exitcode::kEnter || vc.KeysLeft() != 0)
    state.SkipWithError("the script left the field before its end");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
  state.counters["per key"] = benchmark::Counter(
      static_cast<double>(state.iterations() * static_cast<std::int64_t>(keys.size())),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Overwrite: Home, then characters up to the column before the last (typing into the last
// column leaves the field).
void BM_Overwrite(benchmark::State& state) {
  static const auto keys = Script(Then({Key("<Home>")}, Repeat("x", kFieldWidth - 1)));
  RunField(state, keys);
}

// Insert mode (toggled once per cycle and back), Home, characters inserted.
void BM_Insert(benchmark::State& state) {
  static const auto keys = Script(
      Then({Key("<Ins>"), Key("<Home>")}, Then(Repeat("y", kFieldWidth - 2), {Key("<Ins>")})));
  RunField(state, keys);
}

// Delete at the cursor, which stays in the first column.
void BM_Delete(benchmark::State& state) {
  static const auto keys = Script(Repeat(Key("<Del>"), kFieldWidth));
  RunField(state, keys);
}

// End, then Backspace back to the second column (Backspace in the first column leaves).
void BM_Backspace(benchmark::State& state) {
  static const auto keys = Script(Then({Key("<End>")}, Repeat(Key("<BS>"), kFieldWidth - 1)));
  RunField(state, keys);
}

// Right and Left in turn.
void BM_LeftRight(benchmark::State& state) {
  static const auto keys = Script({Key("<Right>"), Key("<Left>")});
  RunField(state, keys);
}

// Ctrl-Y in the middle of the field.
void BM_ClearToEnd(benchmark::State& state) {
  static const auto keys =
      Script(Then({Key("<Home>")}, Then(Repeat(Key("<Right>"), 12), Repeat(Key("<Ctrl-Y>"), 12))));
  RunField(state, keys);
}

// A key the field ignores (Tab): the cost of awaiting a key and presenting the screen.
void BM_IgnoredKey(benchmark::State& state) {
  static const auto keys = Script({Key("<Tab>")});
  RunField(state, keys);
}

BENCHMARK(BM_Overwrite)->Name("EditField/overwrite (Home + 24 chars)");
BENCHMARK(BM_Insert)->Name("EditField/insert (Ins Home + 23 chars + Ins)");
BENCHMARK(BM_Delete)->Name("EditField/Delete");
BENCHMARK(BM_Backspace)->Name("EditField/Backspace (End + 24 BS)");
BENCHMARK(BM_LeftRight)->Name("EditField/Left-Right");
BENCHMARK(BM_ClearToEnd)->Name("EditField/Ctrl-Y (Home + 12 Right + 12 Ctrl-Y)");
BENCHMARK(BM_IgnoredKey)->Name("EditField/ignored key (Tab)");

// One update after one keystroke's change, diffed by the console and encoded by the renderer: a
// character written into a field and the cursor moved, on a screen the terminal already shows.
void BM_RenderOneKey(benchmark::State& state) {
  VirtualConsole vc;
  OpenScreenChannel();
  ClearScreen();
  FormState fs;
  DeclareField(fs, kRow, kCol, kPrompt, std::string(kFieldWidth, ' '), kAnyPicture);
  ScreenShadow shadow;
  Renderer renderer;
  std::string out;
  renderer.Encode(shadow.Diff(ActiveScreen(), false, false), out);
  ActiveScreen().ClearDamage();
  const int start = kCol + static_cast<int>(kPrompt.size()) + 1;
  int i = 0;
  for (auto _ : state) {
    const int col = start + i % (kFieldWidth - 1);
    Locate(kRow, col, 1);
    WriteGlyphs(std::string(1, static_cast<char>('a' + i % 26)));
    out.clear();
    renderer.Encode(shadow.Diff(ActiveScreen(), false, false), out);
    ActiveScreen().ClearDamage();
    benchmark::DoNotOptimize(out);
    ++i;
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_RenderOneKey)->Name("Renderer/one character typed");

// A full repaint of a form screen, as after start-up.
void BM_RenderFull(benchmark::State& state) {
  VirtualConsole vc;
  OpenScreenChannel();
  ClearScreen();
  FormState fs;
  for (std::int16_t r = 10; r <= 14; ++r)
    DeclareField(fs, r, kCol, kPrompt, std::string(kFieldWidth, ' '), kAnyPicture);
  ScreenShadow shadow;
  Renderer renderer;
  std::string out;
  for (auto _ : state) {
    out.clear();
    renderer.Encode(shadow.Diff(ActiveScreen(), /*whole=*/true, false), out);
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_RenderFull)->Name("Renderer/full repaint");

// The key decoder, fed `unit` over and over in reads of `read` bytes (the whole unit when 0), as
// the terminal's device feeds it. Times one unit per iteration; the "per byte" counter is the time
// per byte fed.
void RunDecoder(benchmark::State& state, const std::string& unit, std::size_t read) {
  KeyDecoder decoder;
  std::vector<std::string> keys;
  const std::size_t step = read == 0 ? unit.size() : read;
  for (auto _ : state) {
    keys.clear();
    for (std::size_t i = 0; i < unit.size(); i += step)
      decoder.Feed(std::string_view(unit).substr(i, step), 0, keys);
    benchmark::DoNotOptimize(keys);
  }
  state.counters["per byte"] =
      benchmark::Counter(static_cast<double>(state.iterations() * unit.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A person typing: one character per read.
void BM_DecodeTyped(benchmark::State& state) {
  RunDecoder(state, "a", 1);
}
BENCHMARK(BM_DecodeTyped)->Name("KeyDecoder/typed character (one read)");

// A cursor key, its three bytes in one read.
void BM_DecodeCursorKey(benchmark::State& state) {
  RunDecoder(state, "\x1B[A", 0);
}
BENCHMARK(BM_DecodeCursorKey)->Name("KeyDecoder/cursor key ESC [ A (one read)");

// A key of the keyboard protocol, Ctrl-Y as CSI 121 ; 5 u.
void BM_DecodeProtocolKey(benchmark::State& state) {
  RunDecoder(state, "\x1B[121;5u", 0);
}
BENCHMARK(BM_DecodeProtocolKey)->Name("KeyDecoder/protocol key CSI 121;5u (one read)");

// Text pasted without markers, in the terminal device's reads of 4 KiB.
void BM_DecodePaste(benchmark::State& state) {
  RunDecoder(state, Cycle("The quick brown fox jumps over the lazy dog 0123456789\r", 4096), 0);
}
BENCHMARK(BM_DecodePaste)->Name("KeyDecoder/pasted text, 4 KiB read");

// The same text in a bracketed paste.
void BM_DecodeBracketedPaste(benchmark::State& state) {
  RunDecoder(state,
             "\x1B[200~" +
                 Cycle("The quick brown fox jumps over the lazy dog 0123456789\r", 4096 - 12) +
                 "\x1B[201~",
             0);
}
BENCHMARK(BM_DecodeBracketedPaste)->Name("KeyDecoder/bracketed paste, 4 KiB read");

}  // namespace
}  // namespace vellumix

BENCHMARK_MAIN();
