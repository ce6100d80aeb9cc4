// The tty layer's write: one loop for the program's updates and the handlers' bytes alike, that
// never blocks with a signal held and waits in poll, where every signal is delivered; and, for
// the program's writes, the input read while they wait (tty.hpp: WatchInput).
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "posix/tty_state.hpp"

namespace vellumix::tty {
namespace {

// CAN: a terminal abandons any control sequence it is in the middle of. Sent before the bytes a
// handler writes, which may interrupt an update halfway through a sequence.
constexpr char kCancel = '\x18';

// How long giving the terminal back waits for a terminal that has stopped taking output, in
// polls of kLeavePollMs: the bytes that restore it are few, so a terminal that cannot take them
// in that time is not reading at all (a frozen link), and the program must end all the same.
constexpr int kLeavePollMs = 20;
constexpr int kLeavePolls = 25;

// The program's side only: what reads the input while a write of the program's waits, and whether
// it is reading now. Never touched by a handler.
InputWatch* g_watch = nullptr;
bool g_watching = false;

// Waits for the terminal to take more output: for at most kLeavePollMs where `bounded`; else
// without a limit, and where a watch is set, for input too, which the watch then reads.
void AwaitOutput(bool bounded) {
  pollfd fds[2] = {{OutFd(), POLLOUT, 0}, {InputFd(), POLLIN, 0}};
  if (bounded || g_watch == nullptr || g_watching) {
    ::poll(fds, 1, bounded ? kLeavePollMs : -1);
    return;
  }
  if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
  g_watching = true;
  g_watch->TakeInputWhileWriting();
  g_watching = false;
}

// One write that never blocks: through the terminal opened again non-blocking, which shares no
// flags with the descriptor the program was given; failing that, the given descriptor is made
// non-blocking for just this call and given its flags back at once.
ssize_t WriteSome(const char* p, std::size_t n) {
  if (g.nb >= 0) return ::write(g.nb, p, n);
  const int flags = ::fcntl(g.out, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) ::fcntl(g.out, F_SETFL, flags | O_NONBLOCK);
  const ssize_t written = ::write(g.out, p, n);
  const int saved_errno = errno;
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) ::fcntl(g.out, F_SETFL, flags);
  errno = saved_errno;
  return written;
}

}  // namespace

int OutFd() {
  return g.nb >= 0 ? g.nb : g.out;
}

bool WriteLoop(const char* p, std::size_t n, int polls, bool whole_update) {
  while (n > 0) {
    if (whole_update && !g.in_modes) return true;
    const ssize_t w = WriteSome(p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && polls != 0) {
      if (polls > 0) --polls;
      AwaitOutput(polls >= 0);
      continue;
    }
    return false;
  }
  return true;
}

// What a handler writes: as much as the terminal takes within the bounded wait, after a CAN.
void WriteBoundedCancelling(const char* p, std::size_t n) {
  if (WriteLoop(&kCancel, 1, kLeavePolls, false)) WriteLoop(p, n, kLeavePolls, false);
}

bool Write(std::string_view bytes) {
  return WriteLoop(bytes.data(), bytes.size(), -1, true);
}

void WatchInput(InputWatch* watch) {
  g_watch = watch;
}

}  // namespace vellumix::tty
