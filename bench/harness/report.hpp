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

// The table: a row per script and figure, a column per program in the order given, and with two
// programs a column of the first's medians over the second's.
std::string ReportTable(const std::vector<Script>& scripts,
                        const std::vector<std::string>& programs, const Tallies& tallies);

}  // namespace vellumix::bench
