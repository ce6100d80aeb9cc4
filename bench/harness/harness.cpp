// The benchmark harness: runs form programs in a pseudo-terminal, types key scripts at them as a
// terminal would, and measures what each keystroke costs.
//
//   harness [--runs N] [--markdown FILE] --program NAME=PATH... [--floor NAME=PATH] SCRIPT.keys...
//
// Every program runs once per script per run, the programs interleaved (A B A B), each in a fresh
// pseudo-terminal. The floor (bench/floor) is run the same way, interleaved with the others: a
// program that answers each key with the least work possible, whose CPU per key the report sets
// the first program's against. It does not show the form, so its screen is not checked. The work is
// in three parts: the script reader (script.hpp), the session that runs a program, types at it and
// measures it (session.hpp), and the report (report.hpp). This file reads the command line, decides
// the order of the runs and tallies their figures.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "report.hpp"
#include "script.hpp"
#include "session.hpp"

namespace {

using namespace vellumix::bench;

struct Program {
  std::string name, path;
  bool floor = false;
};

Program ParseProgram(const std::string& option, const std::string& arg) {
  const auto eq = arg.find('=');
  if (eq == std::string::npos) throw std::runtime_error(option + " wants NAME=PATH");
  return {arg.substr(0, eq), arg.substr(eq + 1)};
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string markdown;
  std::vector<Program> programs;
  Program floor;  // no name: none
  std::vector<Script> scripts;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "--runs" && i + 1 < argc) {
        runs = std::atoi(argv[++i]);
      } else if (a == "--markdown" && i + 1 < argc) {
        markdown = argv[++i];
      } else if (a == "--program" && i + 1 < argc) {
        programs.push_back(ParseProgram(a, argv[++i]));
      } else if (a == "--floor" && i + 1 < argc) {
        if (!floor.name.empty()) throw std::runtime_error("one --floor only");
        floor = ParseProgram(a, argv[++i]);
        floor.floor = true;
      } else {
        scripts.push_back(LoadScript(a));
      }
    }
    if (programs.empty() || scripts.empty() || runs < 1)
      throw std::runtime_error(
          "usage: harness [--runs N] [--markdown FILE] --program NAME=PATH... "
          "[--floor NAME=PATH] SCRIPT...");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "harness: %s\n", e.what());
    return 2;
  }

  std::vector<std::string> names;
  for (const Program& p : programs) names.push_back(p.name);
  std::vector<Program> order = programs;
  if (!floor.name.empty()) order.push_back(floor);

  Tallies tallies;
  bool failed = false;
  for (int run = 1; run <= runs; ++run)
    for (const Script& script : scripts)
      for (const Program& p : order) {
        std::fprintf(stderr, "run %d/%d  %-10s %-10s", run, runs, script.name.c_str(),
                     p.name.c_str());
        const RunResult r = RunOnce(p.path, script, /*shows_form=*/!p.floor);
        if (!r.error.empty()) {
          std::fprintf(stderr, " FAILED: %s\n", r.error.c_str());
          failed = true;
          continue;
        }
        Tally& tally = tallies[script.name][p.name];
        ++tally.completed;
        if (r.screen_ok) ++tally.screen_ok;
        for (const auto& [k, v] : r.figures) tally.figures[k].push_back(v);
        std::fprintf(stderr, " ok%s\n", r.screen_ok ? "" : " (screen differs)");
      }

  const std::string table = ReportTable(scripts, names, floor.name, tallies);
  std::fputs(table.c_str(), stdout);
  if (!markdown.empty()) std::ofstream(markdown) << table;
  return failed ? 1 : 0;
}
