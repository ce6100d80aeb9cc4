// An interposer for one end-to-end test (tests/e2e/pty_e2e.py error_prompt), loaded with
// LD_PRELOAD: once a write(2) has sent bytes that hold the text of VELLUMIX_PAUSE_AFTER, the
// program is held there for VELLUMIX_PAUSE_MS milliseconds (100 if unset), as a busy machine may
// hold it at that very point, which is otherwise too short to hit: whatever is typed the moment
// those bytes show arrives before the program goes on. Without VELLUMIX_PAUSE_AFTER it changes
// nothing.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

namespace {

using Write = ssize_t (*)(int, const void*, size_t);

constexpr long kDefaultPauseMs = 100;

// Read before main: write may run in a signal handler, where getenv may not.
std::string_view g_text;
long g_pause_ms = kDefaultPauseMs;

__attribute__((constructor)) void ReadSettings() {
  if (const char* text = std::getenv("VELLUMIX_PAUSE_AFTER")) g_text = text;
  if (const char* ms = std::getenv("VELLUMIX_PAUSE_MS")) g_pause_ms = std::atol(ms);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
  static const auto real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
  const ssize_t result = real(fd, buf, n);
  if (!g_text.empty() && result > 0 &&
      ::memmem(buf, static_cast<size_t>(result), g_text.data(), g_text.size()) != nullptr) {
    timespec pause{g_pause_ms / 1000, (g_pause_ms % 1000) * 1000000};
    while (::nanosleep(&pause, &pause) != 0) {
    }
  }
  return result;
}
