#!/usr/bin/env bash
# Builds the fuzz targets with clang (the fuzz preset) and runs each for a fixed time, all at once.
#
#   fuzz/run.sh [seconds] [fuzzer...]     default: 30 seconds, every fuzzer
#
# Each fuzzer first replays its committed corpus (fuzz/corpus/NAME) and regression inputs
# (fuzz/regressions/NAME, inputs that once found a fault), then mutates a scratch copy of the
# corpus, so the committed seeds stay as they are. Any crash, sanitizer report, broken invariant,
# hang (over 10 s on one input) or runaway memory fails the run: the exit status is then 1 and the
# input that did it is kept in $FUZZ_BUILD_DIR/findings/NAME/. The runs' logs, with the number of
# executions each reached, are in $FUZZ_BUILD_DIR/logs/NAME/.
#
# Environment: FUZZ_BUILD_DIR (default build-fuzz), VELLUMIX_WERROR (ON makes warnings errors),
# FUZZ_WORKERS (processes per fuzzer, default 1), JOBS (at most that many fuzzers at once, the rest
# waiting their turn, and that many compile jobs; default every fuzzer at once, and Ninja's
# default).
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH=${1:-30}
shift || true
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
WORKERS=${FUZZ_WORKERS:-1}
FUZZERS=("$@")

cmake --preset fuzz -B "$BUILD_DIR" -DVELLUMIX_WERROR="${VELLUMIX_WERROR:-OFF}" >/dev/null
build_jobs=()
[ -n "${JOBS:-}" ] && build_jobs=(-j "$JOBS")
cmake --build "$BUILD_DIR" "${build_jobs[@]}" >/dev/null
# Every fuzzer, as fuzz/CMakeLists.txt lists them, when none is named.
[ ${#FUZZERS[@]} -eq 0 ] && mapfile -t FUZZERS <"$BUILD_DIR/fuzz/fuzzers.txt"

BUILD_ABS=$(cd "$BUILD_DIR" && pwd)
LOGS="$BUILD_ABS/logs"
FINDINGS="$BUILD_ABS/findings"

# One fuzzer: replay, then fuzz. Runs in the background; its status says whether it found
# anything.
run_one() {
  local name=$1 bin="$BUILD_ABS/fuzz/${1}_fuzzer"
  local work="$BUILD_ABS/corpus/$name" found="$FINDINGS/$name" logs="$LOGS/$name"
  local opts=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$found/")
  rm -rf "$work" "$found" "$logs"
  mkdir -p "$work" "$found" "$logs"
  cp fuzz/corpus/"$name"/* "$work"/
  local replay=(fuzz/corpus/"$name"/*)
  [ -d fuzz/regressions/"$name" ] && replay+=(fuzz/regressions/"$name"/*)
  "$bin" "${opts[@]}" "${replay[@]}" >"$logs/replay.txt" 2>&1 || return 1
  # With several workers libFuzzer writes one fuzz-N.log per job into the working directory.
  (cd "$logs" && "$bin" "${opts[@]}" -max_total_time="$SECONDS_EACH" -jobs="$WORKERS" \
    -workers="$WORKERS" "$work" >fuzz.log 2>&1)
}

# At most JOBS fuzzers at once; each one's status goes to a file beside its logs.
limit=${JOBS:-${#FUZZERS[@]}}
running=0
mkdir -p "$LOGS"
for name in "${FUZZERS[@]}"; do
  if [ "$running" -ge "$limit" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  rm -f "$LOGS/$name.status"
  (
    found_status=0
    run_one "$name" || found_status=$?
    echo "$found_status" >"$LOGS/$name.status"
  ) &
  running=$((running + 1))
done
wait

status=0
for name in "${FUZZERS[@]}"; do
  if [ "$(cat "$LOGS/$name.status" 2>/dev/null)" = 0 ] && [ -z "$(ls -A "$FINDINGS/$name")" ]; then
    # With several workers each job has its log and the main log repeats them: count the jobs'.
    job_logs=("$LOGS/$name"/fuzz-*.log)
    [ -e "${job_logs[0]}" ] || job_logs=("$LOGS/$name/fuzz.log")
    runs=$(grep -ho 'stat::number_of_executed_units: [0-9]*' "${job_logs[@]}" |
      awk '{n += $2} END {print n + 0}')
    echo "fuzz $name: ok, $runs executions in ${SECONDS_EACH}s with $WORKERS worker(s)"
  else
    echo "fuzz $name: FAILED; logs in $LOGS/$name/, inputs in $FINDINGS/$name/" >&2
    cat "$LOGS/$name"/* 2>/dev/null | grep -v '^#' | tail -n 40 >&2 || true
    status=1
  fi
done
exit $status
