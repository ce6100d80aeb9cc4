// The benchmark harness: runs form programs in a pseudo-terminal, types key scripts at them as a
// terminal would, and measures what each keystroke costs.
//
//   harness [--runs N] [--markdown FILE] --program NAME=PATH... SCRIPT.keys...
//
// Every program runs once per script per run, the programs interleaved (A B A B), each in a fresh
// pseudo-terminal. The work is in three parts: the script reader (script.hpp), the session that
// runs a program, types at it and measures it (session.hpp), and the report (report.hpp). This
// file reads the command line, decides the order of the runs and tallies their figures.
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
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string markdown;
  std::vector<Program> programs;
  std::vector<Script> scripts;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "--runs" && i + 1 < argc) {
        runs = std::atoi(argv[++i]);
      } else if (a == "--markdown" && i + 1 < argc) {
        markdown = argv[++i];
      } else if (a == "--program" && i + 1 < argc) {
        const std::string p = argv[++i];
        const auto eq = p.find('=');
        if (eq == std::string::npos) throw std::runtime_error("--program wants NAME=PATH");
        programs.push_back({p.substr(0, eq), p.substr(eq + 1)});
      } else {
        scripts.push_back(LoadScript(a));
      }
    }
    if (programs.empty() || scripts.empty() || runs < 1)
      throw std::runtime_error(
          "usage: harness [--runs N] [--markdown FILE] --program NAME=PATH... SCRIPT...");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "harness: %s\n", e.what());
    return 2;
  }

  Tallies tallies;
  bool failed = false;
  for (int run = 1; run <= runs; ++run)
    for (const Script& script : scripts)
      for (const Program& p : programs) {
        std::fprintf(stderr, "run %d/%d  %-10s %-10s", run, runs, script.name.c_str(),
                     p.name.c_str());
        const RunResult r = RunOnce(p.path, script);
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

  std::vector<std::string> names;
  for (const Program& p : programs) names.push_back(p.name);
  const std::string table = ReportTable(scripts, names, tallies);
  std::fputs(table.c_str(), stdout);
  if (!markdown.empty()) std::ofstream(markdown) << table;
  return failed ? 1 : 0;
}
