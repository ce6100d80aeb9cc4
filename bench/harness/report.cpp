// The report: medians of the runs' figures, the ratios between programs, and the check that a
// script twice as long costs twice as much, as one Markdown table.
#include "report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

namespace vellumix::bench {
namespace {

// Takes its argument by value, so sorting leaves the tallies in run order. The vector must not be
// empty; median_of checks that before calling. With an even count it averages the two middle
// values: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Number(double v) {
  char buf[64];
  const double a = std::abs(v);
  // Precision falls as the size grows, to keep about three significant digits: 1.234 prints as
  // 1.23, 12.34 as 12.3, 123.4 as 123, and zero as a plain 0. The sign plays no part in the
  // choice.
  std::snprintf(buf, sizeof buf, a == 0 || a >= 100 ? "%.0f" : a >= 10 ? "%.1f" : "%.2f", v);
  return buf;
}

// Figures in the order the table shows them.
const std::vector<std::string>& FigureOrder() {
  // These strings are the keys RunOnce stores its figures under, so the spelling must match
  // exactly: a figure missing from this list gets no row.
  static const std::vector<std::string> order = {
      "keys",
      "CPU per key, us",
      "bytes per key",
      "first key to last update, ms",
      "start-up to full screen, ms",
      "bytes of the first screen",
      "idle 5 s, clock ticks",
      "idle 5 s, CPU us",
      "Esc to exit, ms",
      "whole run CPU, ms",
      "peak memory, KiB",
  };
  return order;
}

// The figures given as a ratio to the floor's.
bool AgainstFloor(const std::string& figure) {
  return figure == "CPU per key, us" || figure == "Esc to exit, ms";
}

// Looks up without inserting, since the tallies are const. Null means that the program completed
// no run of the script; otherwise the pointer refers into the caller's map.
const Tally* Find(const Tallies& tallies, const std::string& script, const std::string& program) {
  const auto s = tallies.find(script);
  if (s == tallies.end()) return nullptr;
  const auto p = s->second.find(program);
  return p == s->second.end() ? nullptr : &p->second;
}

}  // namespace

std::string ReportTable(const std::vector<Script>& scripts,
                        const std::vector<std::string>& programs, const std::string& floor,
                        const Tallies& tallies) {
  const bool ratio = programs.size() == 2;
  const bool floor_ratio = !floor.empty() && !programs.empty();
  std::ostringstream t;
  t << "| script | figure |";
  for (const std::string& p : programs) t << ' ' << p << " |";
  if (!floor.empty()) t << ' ' << floor << " |";
  if (ratio) t << ' ' << programs[0] << " / " << programs[1] << " |";
  if (floor_ratio) t << ' ' << programs[0] << " / " << floor << " |";
  t << "\n|---|---|";
  // The flags count as 0 or 1: two programs with a floor give 2 + 1 + 1 + 1 = 5 numeric columns.
  // Every row below must fill the same number of cells.
  const std::size_t columns = programs.size() + !floor.empty() + ratio + floor_ratio;
  for (std::size_t i = 0; i < columns; ++i) t << "---:|";
  t << '\n';
  // The programs' columns, the floor's last.
  std::vector<std::string> measured = programs;
  if (!floor.empty()) measured.push_back(floor);
  // An absent figure is kept apart from a measured zero: the first prints as "-", the second as 0.
  auto median_of = [&](const std::string& s, const std::string& p,
                       const std::string& fig) -> std::optional<double> {
    const Tally* tally = Find(tallies, s, p);
    if (!tally) return std::nullopt;
    const auto v = tally->figures.find(fig);
    if (v == tally->figures.end() || v->second.empty()) return std::nullopt;
    return Median(v->second);
  };
  for (const Script& script : scripts) {
    for (const std::string& fig : FigureOrder()) {
      bool any = false;
      for (const std::string& p : measured) any = any || median_of(script.name, p, fig);
      // Drops rows that nobody measured, such as the idle figures of a script that never idles.
      if (!any) continue;
      // Start-up figures belong to the start-up script alone; the others repeat them.
      if (script.idle_s == 0 &&
          (fig == "start-up to full screen, ms" || fig == "bytes of the first screen"))
        continue;
      t << "| " << script.name << " | " << fig << " |";
      std::vector<std::optional<double>> m;
      for (const std::string& p : measured) {
        m.push_back(median_of(script.name, p, fig));
        t << ' ' << (m.back() ? Number(*m.back()) : "-") << " |";
      }
      auto ratio_of = [&](std::size_t a, std::size_t b) {
        // A zero divisor, possible for idle clock ticks, gives "-" rather than infinity.
        return m[a] && m[b] && *m[b] != 0 ? Number(*m[a] / *m[b]) : std::string("-");
      };
      if (ratio) t << ' ' << (fig != "keys" ? ratio_of(0, 1) : "-") << " |";
      // The floor was pushed onto measured last, so its median is the last in m: with two programs
      // this is ratio_of(0, 2).
      if (floor_ratio) t << ' ' << (AgainstFloor(fig) ? ratio_of(0, m.size() - 1) : "-") << " |";
      t << '\n';
    }
    if (!script.expects.empty()) {
      t << "| " << script.name << " | screen correct at the end (runs) |";
      for (const std::string& p : programs) {
        const Tally* tally = Find(tallies, script.name, p);
        // Failed runs are not tallied, so the second number counts completed runs, not those asked
        // for; a program with none shows 0/0.
        t << ' ' << (tally ? tally->screen_ok : 0) << '/' << (tally ? tally->completed : 0) << " |";
      }
      if (!floor.empty()) t << " - |";
      if (ratio) t << " - |";
      if (floor_ratio) t << " - |";
      t << '\n';
    }
  }
  // Linear cost: a script named NAME2x against NAME, when both ran.
  for (const Script& big : scripts) {
    // At least one character must precede the suffix, so a script called just "2x" is passed over.
    if (big.name.size() < 3 || big.name.substr(big.name.size() - 2) != "2x") continue;
    const std::string small = big.name.substr(0, big.name.size() - 2);
    // When cost is linear the two ratios differ: the per-key figure stays near 1, while the total
    // time comes near 2.
    for (const std::string fig : {"CPU per key, us", "first key to last update, ms"}) {
      t << "| " << big.name << " vs " << small << " | " << fig << ", ratio |";
      for (const std::string& p : measured) {
        const auto a = median_of(big.name, p, fig);
        const auto b = median_of(small, p, fig);
        t << ' ' << (a && b && *b != 0 ? Number(*a / *b) : "-") << " |";
      }
      if (ratio) t << " - |";
      if (floor_ratio) t << " - |";
      t << '\n';
    }
  }
  return t.str();
}

}  // namespace vellumix::bench
