// The operations of vellumix/console.hpp, on the process's console (core/console.hpp). With none,
// they act on a screen of their own that nothing shows, and no key arrives.
#include <string>

#include "core/console.hpp"
#include "vellumix/console.hpp"

namespace vellumix {
namespace {

// What the operations act on while the process has no console.
struct Idle {
  Screen screen;
  bool channel_closed_by_host = false;
};

Idle& TheIdle() {
  static Idle idle;
  return idle;
}

// A write through channel 1 while it is closed: the error says which of the host's calls is
// missing or came too early.
void CheckChannel() {
  Console* c = Console::Current();
  const Screen& screen = c ? c->screen() : TheIdle().screen;
  if (screen.ChannelOpen()) return;
  const bool closed = c ? c->channel_closed_by_host : TheIdle().channel_closed_by_host;
  throw ConsoleError(
      kBadFileNameOrNumber, "WriteText(#1)",
      closed ? "channel 1 was closed by CloseChannel" : "OpenScreenChannel has not been called");
}

void NoteChannelClosed(bool closed) {
  Console* c = Console::Current();
  (c ? c->channel_closed_by_host : TheIdle().channel_closed_by_host) = closed;
}

}  // namespace

Screen& ActiveScreen() {
  Console* c = Console::Current();
  return c ? c->screen() : TheIdle().screen;
}

void OpenScreenChannel() {
  NoteChannelClosed(false);
  ActiveScreen().OpenChannel();
}
void CloseChannel() {
  Screen& s = ActiveScreen();
  if (s.ChannelOpen()) NoteChannelClosed(true);
  s.CloseChannel();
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
  CheckChannel();
  ActiveScreen().WriteText(text, line_end);
}
void WriteGlyphs(std::string_view text) {
  CheckChannel();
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
  if (Console* c = Console::Current()) c->Present();
}

void EditingField(const EditedField& f) {
  Console* c = Console::Current();
  if (!c) return;
  // Each column from where the one before it leaves off: the prompt, then the value.
  const auto within = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  const bool fits = within(f.row, 1, kScreenRows) && within(f.prompt_first, 1, kScreenCols) &&
                    within(f.prompt_last, f.prompt_first - 1, kScreenCols) &&
                    within(f.first, f.prompt_last + 1, kScreenCols) &&
                    within(f.last, f.first - 1, kScreenCols);
  c->Editing(fits ? &f : nullptr);
}

void EndEditing() {
  if (Console* c = Console::Current()) c->Editing(nullptr);
}

std::string PollKey() {
  Console* c = Console::Current();
  return c ? c->PollKey() : std::string();
}

std::string WaitKey() {
  Console* c = Console::Current();
  if (!c) throw NoKeyboard();
  return c->WaitKey();
}

std::string ReportText(const ConsoleError& error) {
  return error.text() + " in module " + std::string(kModuleName) + " at address " + error.place();
}

int ReportError(const ConsoleError& error) {
  Console* c = Console::Current();
  // The report is written outside any field, whichever was being edited when the error came.
  EndEditing();
  Screen& s = ActiveScreen();
  // The report is the console's own: it is written whether or not channel 1 is open.
  const bool was_open = s.ChannelOpen();
  s.OpenChannel();
  s.WriteText("", /*line_end=*/true);
  // The place: the host's call and the console operation, with what went wrong where that is
  // known. A report longer than a row goes on in the next, broken at a space.
  const std::string report = ReportText(error);
  std::string_view line = report;
  while (line.size() > static_cast<std::size_t>(kScreenCols)) {
    std::size_t cut = line.rfind(' ', kScreenCols);
    if (cut == std::string_view::npos || cut == 0) cut = kScreenCols;
    s.WriteText(line.substr(0, cut), /*line_end=*/true);
    line.remove_prefix(cut);
    if (line.front() == ' ') line.remove_prefix(1);
  }
  s.WriteText(line, /*line_end=*/true);
  if (c && c->Interactive()) {
    // Keys typed ahead are not the answer: they are thrown away before the prompt is shown, so
    // that a key pressed once it is on the screen, however soon, is taken as the answer.
    c->DiscardKeys();
    s.WriteText("Hit any key to return to system", /*line_end=*/false);
    c->WaitKey();
  }
  if (!was_open) s.CloseChannel();
  Flush();
  return 1;
}

}  // namespace vellumix
