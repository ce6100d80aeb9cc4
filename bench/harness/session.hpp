// One run of one key script on one program, in a fresh pseudo-terminal, and what it cost.
//
// The program runs in an 80 x 25 pseudo-terminal with TERM=xterm-256color, LANG=LC_ALL=C.UTF-8
// and ESCDELAY=25. A terminal emulator (libvterm) reads everything the program writes, so that
// the harness knows what the screen shows, answers the program's queries, and encodes keys the
// way the program asked for (cursor keys as ESC [ A, or ESC O A once the program has set
// application mode).
//
// For a script with @keyboard-protocol the terminal also speaks the keyboard protocol of kitty and
// the terminals that took it up: it answers the query for its keyboard flags (CSI ? u) with the
// flags on top of its stack, before the answer libvterm gives the primary device attributes
// request that follows it, keeps the stack the program pushes on (CSI > flags u) and pops
// (CSI < u), and while the disambiguate flag is on top sends Esc as CSI 27 u. Without it the
// terminal is libvterm's alone, which answers only the attributes request.
//
// A run has four phases:
//   1. start-up: until the screen shows the whole form (the last field's prompt and both of its
//      delimiters) and the program is waiting for a key;
//   2. idle (scripts with @idle): the program is left alone for that many seconds;
//   3. the script's keys, all but the last;
//   4. the last key, which must be Esc: the time from sending it until the program has ended.
//
// When has the program absorbed the keys? The harness counts the bytes it wrote to the terminal,
// and the kernel counts the bytes the program read (rchar in /proc/PID/io). The keys are absorbed
// once the program has read every byte, none of its threads is running, and it has written
// nothing for kQuietMs. Scripts with @mode paced send one key at a time, each once the previous
// one is absorbed (without the quiet wait), as a person types; @mode burst sends them all at
// once, as a paste arrives, as fast as the terminal takes them.
//
// Figures of a run (the report takes the median over the runs):
//   processor time per key   user + system time of the program while it absorbed the keys
//                            (/proc/PID/schedstat, the count behind wait4's rusage), / keys
//   bytes per key            bytes the program wrote to the terminal in phase 3, / keys
//   wall time                from writing the first key to the last output of phase 3
//   Esc to exit              from writing the last key to the program's end (a pidfd)
//   whole run CPU            user + system time from wait4
//   peak memory              VmHWM in /proc/PID/status just before the last key
//   start-up                 from fork to the output that completed the form on the screen
//   idle                     clock ticks (utime + stime in /proc/PID/stat) and nanoseconds
//                            used during phase 2
// After phase 3 the screen is compared with the script's @expect lines: a program that dropped
// or misread a key shows it there.
#pragma once

#include <map>
#include <string>

#include "script.hpp"

namespace vellumix::bench {

struct RunResult {
  std::map<std::string, double> figures;  // by the names the report shows
  bool screen_ok = true;
  std::string error;  // empty when the run completed
};

// Runs the program at `path` through `script` once. A failed run says why in `error`, and shows
// the screen or the differing rows on standard error.
//
// A program that does not show the form (shows_form false: the floor, bench/floor) still writes
// the line the start-up waits for, but its start-up figures are not recorded and its screen is
// not compared with the script's expectations.
RunResult RunOnce(const std::string& path, const Script& script, bool shows_form);

}  // namespace vellumix::bench
