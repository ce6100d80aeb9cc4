#include "vellumix/console.hpp"

namespace vellumix {
namespace {

// The one console of the process: its screen and the backend that shows it.
struct Console {
  Screen screen;
  Backend* backend = nullptr;
};

Console& TheConsole() {
  static Console console;
  return console;
}

}  // namespace

void Attach(Backend& backend) {
  Console& c = TheConsole();
  c.screen = Screen();
  c.backend = &backend;
}

void Detach(Backend& backend) {
  Console& c = TheConsole();
  if (c.backend == &backend) c.backend = nullptr;
}

Screen& ActiveScreen() {
  return TheConsole().screen;
}

void OpenScreenChannel() {
  ActiveScreen().OpenChannel();
}
void CloseChannel() {
  ActiveScreen().CloseChannel();
}
void ClearScreen() {
  ActiveScreen().Clear();
}
void Locate(int row, int col) {
  ActiveScreen().Locate(row, col);
}
void Locate(int row, int col, int visibility) {
  ActiveScreen().Locate(row, col, visibility);
}
void SetColor(int fore, int back) {
  ActiveScreen().SetColor(fore, back);
}
void WriteText(std::string_view text, bool line_end) {
  ActiveScreen().WriteText(text, line_end);
}
void WriteGlyphs(std::string_view text) {
  ActiveScreen().WriteText(text, /*line_end=*/false, /*controls=*/false);
}
int CursorColumn() {
  return ActiveScreen().CursorColumn();
}
int CursorRow() {
  return ActiveScreen().CursorRow();
}
int CharAt(int row, int col) {
  return ActiveScreen().CharAt(row, col);
}
int CellByte(int row, int col) {
  return ActiveScreen().CellByte(row, col);
}
void Beep() {
  ActiveScreen().Beep();
}

void Flush() {
  Console& c = TheConsole();
  if (c.backend) c.backend->Present(c.screen);
}

std::string PollKey() {
  Console& c = TheConsole();
  if (!c.backend) return {};
  c.backend->Present(c.screen);
  return c.backend->PollKey();
}

std::string WaitKey() {
  Console& c = TheConsole();
  if (!c.backend) throw NoKeyboard();
  if (!c.backend->KeyWaiting()) c.backend->Present(c.screen);
  return c.backend->WaitKey();
}

int ReportError(const ConsoleError& error) {
  Console& c = TheConsole();
  Screen& s = c.screen;
  // The report is the console's own: it is written whether or not channel 1 is open.
  const bool was_open = s.ChannelOpen();
  s.OpenChannel();
  s.WriteText("", /*line_end=*/true);
  s.WriteText(
      error.text() + " in module " + std::string(kModuleName) + " at address " + error.where(),
      /*line_end=*/true);
  if (c.backend && c.backend->Interactive()) {
    s.WriteText("Hit any key to return to system", /*line_end=*/false);
    c.backend->Present(s);
    while (!c.backend->PollKey().empty()) {
    }
    c.backend->WaitKey();
  }
  if (!was_open) s.CloseChannel();
  Flush();
  return 1;
}

}  // namespace vellumix
