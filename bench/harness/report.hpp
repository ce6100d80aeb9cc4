// The report: the runs' figures as one Markdown table, each figure the median over the runs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "script.hpp"

namespace vellumix::bench {

// What the completed runs of one script on one program gave.
struct Tally {
  std::map<std::string, std::vector<double>> figures;  // one value per completed run
  int completed = 0;
  int screen_ok = 0;  // completed runs whose screen was the one the script expects
};

// tallies[script name][program name]
using Tallies = std::map<std::string, std::map<std::string, Tally>>;

// The table: a row per script and figure, a column per program in the order given, then the
// floor's column when `floor` names one (bench/floor: the least a program can spend per key).
// Ratio columns follow: with two programs, the first's medians over the second's; with a floor,
// the first program's CPU per key and Esc to exit over the floor's (the figures the floor is a
// floor for; "-" in the other rows). The floor's screen is not checked, so its column shows "-"
// in the screen-correct rows.
std::string ReportTable(const std::vector<Script>& scripts,
                        const std::vector<std::string>& programs, const std::string& floor,
                        const Tallies& tallies);

}  // namespace vellumix::bench
