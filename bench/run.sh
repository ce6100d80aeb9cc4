#!/usr/bin/env bash
# The whole benchmark in one command: builds vellumix, the peer, the floor, the harness and
# vellumix-form (Release), checks the key scripts, then runs ROUNDS rounds, each of every script
# on the three programs interleaved and of the micro-benchmarks, and combines the rounds
# (bench/combine.py): every figure is the median of the rounds' medians. A machine is shared and
# noisy; rounds apart in time are what lets a reader trust a difference.
#
# Each round's tables go to $BUILD_DIR/bench/results-N.md, the combined table to
# $BUILD_DIR/bench/results.md (and to standard output). Then the start-up of vellumix-form against
# the demonstration (bench/form_startup.py), three times 60 runs. Unless RECORD=no, the figures
# are the documentation's record: the combined results go to docs/measured/bench.json, the
# start-up's to docs/measured/form_startup.json, the chart of the per-key ratios to
# bench/ratios.png (bench/chart.py, gnuplot), and the pages that quote them are written again
# from them (docs/site/regions.py).
#
#   bench/run.sh                               3 rounds of 5 runs of every script (about 12 minutes)
#   RUNS=1 ROUNDS=1 RECORD=no bench/run.sh     a quick look, the record left as it is
#   BUILD_DIR=dir bench/run.sh                 another build directory (default build-bench)
#
# ./dev.sh bench installs the Debian packages it needs first, then runs this.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build-bench}
RUNS=${RUNS:-5}
ROUNDS=${ROUNDS:-3}
RECORD=${RECORD:-yes}

cmake --preset bench -B "$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" --target vellumix vellumix-form vellumix_bench_harness \
  vellumix_bench_peer vellumix_bench_floor vellumix_bench_micro >/dev/null
python3 bench/scripts/make_scripts.py --check >&2

bin="$BUILD_DIR/bench"
results="$bin/results.md"
scripts=()
for s in startup esc_protocol typing overtype paste paste2x; do scripts+=("bench/scripts/$s.keys"); done
load() { cut -d' ' -f1 /proc/loadavg; }

rounds=()
for round in $(seq "$ROUNDS"); do
  echo "== round $round of $ROUNDS" >&2
  start=$(date -u +%H:%M)
  load_before=$(load)
  "$bin/vellumix_bench_harness" --runs "$RUNS" --program vellumix="$BUILD_DIR/demo/vellumix" \
    --program peer="$bin/vellumix_bench_peer" --floor floor="$bin/vellumix_bench_floor" \
    "${scripts[@]}" >"$bin/tables.md"
  micro=$("$bin/vellumix_bench_micro" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 2>/dev/null |
    grep -E '^(Benchmark|-+$)|_median')
  load_after=$(load)
  low=$(printf '%s\n%s\n' "$load_before" "$load_after" | sort -n | head -n1)
  high=$(printf '%s\n%s\n' "$load_before" "$load_after" | sort -n | tail -n1)
  {
    echo "Measured $(date -u +%Y-%m-%d) $start to $(date -u +%H:%M) UTC on $(nproc) processors," \
      "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//');" \
      "$RUNS runs of each script, programs interleaved; every figure is the median;" \
      "one-minute load average $low to $high."
    echo
    cat "$bin/tables.md"
    echo
    echo "Micro-benchmarks on the virtual console (median of 5 repetitions):"
    echo
    echo '```'
    echo "$micro"
    echo '```'
  } >"$bin/results-$round.md"
  rounds+=("$bin/results-$round.md")
done

record=()
if [ "$RECORD" != no ]; then
  record=(--record docs/measured/bench.json --chart bench/ratios.png)
else
  record=(--chart "$bin/ratios.png")
fi
{
  echo "The median of $ROUNDS round(s); the first: $(head -n1 "${rounds[0]}")"
  echo
  python3 bench/combine.py "${record[@]}" "${rounds[@]}"
} | tee "$results.new"
mv "$results.new" "$results"
echo "Written to $results" >&2

startup_record=()
[ "$RECORD" != no ] && startup_record=(--record docs/measured/form_startup.json)
python3 bench/form_startup.py --runs 60 --rounds 3 "${startup_record[@]}" \
  "$BUILD_DIR/demo/vellumix" "$BUILD_DIR/cli/vellumix-form"
if [ "$RECORD" != no ]; then
  python3 docs/site/regions.py write --only figures
fi
