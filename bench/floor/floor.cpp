// The benchmark's floor: the least any program can spend answering a typed key, measured beside
// vellumix and the peer so that their cost per key can be read against it.
//
// Per key it makes one poll, one read and one write of one byte, and nothing else: the terminal
// in raw mode, no screen kept, no key decoded, no signal held off. The byte written is the key's
// first byte when that is a printable character and a blank otherwise, as one echoed glyph.
//
// What it does besides, once each, so that the harness can run it like the form programs:
//   - at start it writes the line the harness waits for before it types (the last field's prompt
//     and delimiters on row 14 from column 12, as bench/harness/session.cpp looks for them);
//   - a read that ends in Esc is followed by a second poll of kLoneEscMs, the time vellumix's
//     key decoder waits to tell a lone Esc from the start of a key sequence: if nothing follows,
//     the key was Esc, and the program restores the terminal and ends with status 0.
// A terminal that closes ends it with status 1.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace {

constexpr int kStdin = 0;
constexpr int kStdout = 1;
constexpr char kEsc = 0x1B;
constexpr char kFirstPrintable = ' ';
constexpr char kLastPrintable = '~';
constexpr char kBlank = ' ';
constexpr int kLoneEscMs = 25;
constexpr std::size_t kReadChunk = 4096;  // as much as vellumix's terminal device reads at once

// Cursor to row 14, column 12, then the last field's prompt and delimiters.
constexpr std::string_view kReadyLine = "\x1B[14;12HNumeric Right Justified --> :     :";

void WriteAll(std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = write(kStdout, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Whether more input arrives within timeout_ms.
bool InputWithin(int timeout_ms) {
  pollfd pfd{kStdin, POLLIN, 0};
  for (;;) {
    const int n = poll(&pfd, 1, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

}  // namespace

int main() {
  termios saved{};
  if (tcgetattr(kStdin, &saved) != 0) return 1;
  termios raw = saved;
  cfmakeraw(&raw);
  if (tcsetattr(kStdin, TCSANOW, &raw) != 0) return 1;
  WriteAll(kReadyLine);

  int status = 1;
  char buf[kReadChunk];
  for (;;) {
    InputWithin(-1);
    const ssize_t n = read(kStdin, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the terminal has closed
    if (buf[n - 1] == kEsc && !InputWithin(kLoneEscMs)) {
      status = 0;
      break;
    }
    const char c = buf[0];
    const char answer = c >= kFirstPrintable && c <= kLastPrintable ? c : kBlank;
    if (write(kStdout, &answer, 1) < 0 && errno != EINTR) break;
  }
  tcsetattr(kStdin, TCSANOW, &saved);
  return status;
}
