#include "core/terminate_hook.hpp"

#include <cstdlib>
#include <exception>

namespace vellumix {
namespace {

void (*g_give_back)() = nullptr;
std::terminate_handler g_previous = nullptr;

void OnTerminate() {
  if (g_give_back) g_give_back();
  // The host's handler (or a test framework's) runs next, with the device already given back:
  // what it prints lands on a terminal in its own modes.
  if (g_previous) g_previous();
  std::abort();
}

}  // namespace

bool HookTerminate(void (*give_back)()) {
  if (g_give_back) return false;
  g_give_back = give_back;
  g_previous = std::set_terminate(OnTerminate);
  return true;
}

void UnhookTerminate() {
  if (!g_give_back) return;
  std::set_terminate(g_previous);
  g_previous = nullptr;
  g_give_back = nullptr;
}

}  // namespace vellumix
