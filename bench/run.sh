#!/usr/bin/env bash
# The whole benchmark in one command: builds vellumix, the peer, the floor and the harness
# (Release), checks the key scripts, runs every script on the three programs interleaved, runs the
# micro-benchmarks, and writes the tables to $BUILD_DIR/bench/results.md (and to standard output)
# and the chart of the per-key ratios to $BUILD_DIR/bench/ratios.png (bench/chart.py, gnuplot).
#
#   bench/run.sh               5 runs of every script (about three minutes)
#   RUNS=1 bench/run.sh        a quick look
#   BUILD_DIR=dir bench/run.sh another build directory (default build-bench)
#
# ./dev.sh bench installs the Debian packages it needs first, then runs this.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build-bench}
RUNS=${RUNS:-5}

cmake --preset bench -B "$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" --target vellumix vellumix_bench_harness vellumix_bench_peer \
  vellumix_bench_floor vellumix_bench_micro >/dev/null
python3 bench/scripts/make_scripts.py --check >&2

bin="$BUILD_DIR/bench"
results="$bin/results.md"
scripts=()
for s in startup esc_protocol typing overtype paste paste2x; do scripts+=("bench/scripts/$s.keys"); done
{
  echo "Measured $(date -u +%Y-%m-%d) on $(nproc) processors," \
    "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//');" \
    "$RUNS runs of each script, programs interleaved; every figure is the median."
  echo
  "$bin/vellumix_bench_harness" --runs "$RUNS" --program vellumix="$BUILD_DIR/demo/vellumix" \
    --program peer="$bin/vellumix_bench_peer" --floor floor="$bin/vellumix_bench_floor" \
    "${scripts[@]}"
  echo
  echo "Micro-benchmarks on the virtual console (median of 5 repetitions):"
  echo
  echo '```'
  "$bin/vellumix_bench_micro" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.2 2>/dev/null | grep -E '^(Benchmark|-+$)|_median'
  echo '```'
} | tee "$results.new"
mv "$results.new" "$results"
echo "Written to $results" >&2
python3 bench/chart.py "$results" "$bin/ratios.png"
