// How a backend joins the console (console.cpp): only the console's rules (device_console.cpp)
// call these, from their constructor and destructor.
#pragma once

namespace vellumix {

class Backend;
class Screen;

// Makes `backend` the console's backend, with a fresh screen: cursor hidden at row 1, column 1,
// colours 7 on 0, channel 1 closed, every cell a space. Returns the screen the backend shows,
// which stays the same object for the process's life. The console has one backend at a time, so
// attaching another replaces it.
Screen& Attach(Backend& backend);
// Returns to having no backend, when `backend` is the one attached (keys then never arrive and
// WaitKey throws NoKeyboard).
void Detach(Backend& backend);
// True while `backend` is the one attached: one that another has replaced (a virtual console
// constructed while another is alive) leaves the screen to it.
bool Attached(const Backend& backend);

}  // namespace vellumix
