// The text console: the screen and keyboard operations that the form routines and host programs
// call, as plain procedures over the process's one console.
//
// The console is a Screen model (screen.hpp) shown on one device, which also supplies the keys:
// the real terminal, taken over by a Terminal (terminal.hpp) or by RunOnTerminal
// (run_on_terminal.hpp), or a script of keys, for tests (virtual_console.hpp). Each starts the
// console afresh (cursor hidden at row 1, column 1, colours 7 on 0, channel 1 closed, every cell
// a space) and ends it when it goes; the last one constructed is the console meanwhile. Changes
// to the screen are shown whenever the program asks for a key, and by Flush().
//
// Errors (a position outside the screen, a colour outside the palette, a write while channel 1 is
// closed) throw ConsoleError; a program's entry point hands it to ReportError and ends with
// status 1.
//
// Threads: one thread drives the console. From constructing a Terminal or VirtualConsole to its
// end, the operations below, and the form routines that call them, are called from one thread at
// a time; nothing here locks, so calls from two threads at once are a data race.
//
// The guide for a host is docs/host.md: drawing around a form
// (docs/host.md#drawing-around-the-form-the-console) and what its errors mean
// (docs/host.md#errors-and-what-they-mean).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "vellumix/console_error.hpp"
#include "vellumix/keys.hpp"
#include "vellumix/screen.hpp"

// The library: the form routines (form.hpp), the console under them and everything a host uses.
namespace vellumix {

// The console's screen model, for tests. Writing to it directly bypasses the validation of the
// operations below. Without a console, a screen that nothing shows.
Screen& ActiveScreen();

// Thrown by WaitKey when there is no console, or its device has been given back.
class NoKeyboard : public std::runtime_error {
 public:
  NoKeyboard() : std::runtime_error("no keyboard attached to the console") {}
};

// --- The console's operations ---

// Opens output channel 1 on the screen device "SCRN:".
void OpenScreenChannel();
// Closes channel 1; closing it when it is not open does nothing.
void CloseChannel();
// Blanks all 25 rows in the current colours; cursor to row 1, column 1.
void ClearScreen();
// Moves the cursor to row 1-25, column 1-80. visibility 0 hides it, 1 shows it; the choice lasts
// through later moves. Without visibility, it stays as it was.
//
// - `row`, `col`: the cell the cursor goes to: row 1 to 25, column 1 to 80.
// - `visibility`: 0 hides the cursor, 1 shows it.
void Locate(int row, int col);
void Locate(int row, int col, int visibility);
// Colours for later writes and clears: fore 0-15, 16-31 blinking; back 0-15 (8-15 as back - 8).
//
// - `fore`: the foreground, 0 to 15 (the PC's palette), or 16 to 31 for the same blinking.
// - `back`: the background, 0 to 7; 8 to 15 show as 0 to 7.
void SetColor(int fore, int back);
// Writes text through channel 1 at the cursor; bytes 7, 9-13 and 28-31 act as controls.
//
// - `text`: code page 437 bytes, one column each; the controls of `ctl` (screen.hpp) act.
// - `line_end`: then the cursor goes to column 1 of the next row, scrolling at the bottom.
void WriteText(std::string_view text, bool line_end = false);
// Writes text through channel 1 at the cursor showing every byte as its glyph, one column per
// byte: what the form routines use to paint prompts, delimiters and values.
//
// - `text`: code page 437 bytes, each shown as its glyph, controls too.
void WriteGlyphs(std::string_view text);
// The cursor's column (1-80) and row (1-25). After a write that filled column 80 the column
// stays 80.
int CursorColumn();
int CursorRow();
// The character code in a cell, 1-255; a cell holding 0 reads as 32.
//
// - `row`, `col`: the cell: row 1 to 25, column 1 to 80.
int CharAt(int row, int col);
// The character byte held in a cell, 0 included; validated like CharAt.
//
// - `row`, `col`: the cell: row 1 to 25, column 1 to 80.
int CellByte(int row, int col);
// A key string, or empty when none is waiting; never waits.
std::string PollKey();
// The next key string; waits for it in the kernel. Before it waits, the screen's changes are
// presented: this is where the echo of the previous key reaches the terminal. Data flows one way
// (screen model, then renderer, then device), so an editor that writes a key's effect to the
// screen and asks for the next key has shown it; nothing is drawn while a key is being handled.
// When keys are already queued (a paste), the changes wait until the queue is empty.
std::string WaitKey();
// Sounds the bell; cursor and screen are unchanged.
void Beep();
// Shows the screen's changes now.
void Flush();

// --- The field being edited ---

// A field as the form routines edit it: its row, the columns its prompt is shown in and those of
// its value, its picture, and whether Enter ends the read there. Columns count from 1.
struct EditedField {
  int row = 1;           // the field's row, 1-25
  int prompt_first = 1;  // the prompt's first column
  int prompt_last = 0;   // its last: prompt_first - 1 for an empty prompt
  int first = 1;         // the value's first column, after the opening delimiter if there is one
  int last = 0;          // its last: first - 1 for an empty value
  std::string_view picture;  // the field's picture, as DeclareField was given it
  bool enter_ends = false;   // Enter here ends the read: the last field, or one edited alone
};

// Tells the console which field is being edited from now on: what the form routines call once
// when the editor starts on a field, before they wait for its first key. The console hands it to
// its device, which may show the field its own way: the page keeps a text input over it, named by
// its prompt, that takes the focus and the text of any keyboard. The terminal and the Windows
// console need nothing of it (a screen reader there follows the cursor, which sits at the edit
// point) and the virtual console ignores it. Nothing on the screen changes. A field that does not
// lie on the screen (a row outside 1-25, columns outside 1-80 or out of order) is taken as none.
//
// - `field`: the field: its place on the screen, its picture, whether Enter ends the read there.
void EditingField(const EditedField& field);
// No field is being edited from now on: what the form routines call when the editor leaves a
// field. What the program writes next is its own, not the echo of a key.
void EndEditing();

// The report of a console error as one line of text: "Illegal function call in module VELLUMIX
// at address Locate(26, 1)", the error's text, the module and its place (ConsoleError::place).
//
// - `error`: the console error to report.
std::string ReportText(const ConsoleError& error);

// Writes the report of a console error (ReportText) on the screen, over as many rows as it takes
// (no field is being edited from then on: EndEditing), and, when a person is at the terminal,
// discards keys already typed, writes "Hit any key to return to system" and waits for one key.
// Returns the exit status for the program: 1. The report goes only to the screen: RunOnTerminal
// copies it to stderr once the terminal is given back.
//
// - `error`: the console error to report, as a program's main caught it.
int ReportError(const ConsoleError& error);

// The program name that error reports give.
inline constexpr std::string_view kModuleName = "VELLUMIX";

}  // namespace vellumix
