#!/usr/bin/env bash
# JOBS=N in dev.sh: every build and every test run of the verbs that build or test gets N jobs
# (cmake --build -j N, ctest -j N, CMAKE_BUILD_PARALLEL_LEVEL=N for the builds that scripts start
# themselves), and without JOBS they get what they always had: Ninja's default and one test per
# core. dev.sh runs with cmake and ctest replaced by stubs that write down how they were called,
# into a build folder of the test's own, so nothing is configured, built or run; and with a
# dpkg-query that finds every package installed, so that nothing is installed either.
#
#   tests/dev/jobs_test.sh DEV_SH
#
# Exit status: 0 passed, 1 failed.
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: $0 DEV_SH" >&2; exit 2; }
DEV=$(realpath "$1")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin"
for tool in cmake ctest; do
  cat >"$WORK/bin/$tool" <<EOF
#!/bin/sh
echo "$tool \$* [CMAKE_BUILD_PARALLEL_LEVEL=\${CMAKE_BUILD_PARALLEL_LEVEL:-unset}]" >>"$WORK/calls"
EOF
  chmod +x "$WORK/bin/$tool"
done
printf '#!/bin/sh\necho "install ok installed"\n' >"$WORK/bin/dpkg-query"
chmod +x "$WORK/bin/dpkg-query"

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# run VERB JOBS: dev.sh VERB with JOBS set to JOBS (or unset when empty); its calls in $WORK/calls.
run() {
  local verb=$1 jobs=$2
  rm -f "$WORK/calls"
  if [ -n "$jobs" ]; then
    env PATH="$WORK/bin:$PATH" BUILD_DIR="$WORK/build" ASAN_BUILD_DIR="$WORK/asan" JOBS="$jobs" \
      "$DEV" "$verb" >/dev/null 2>&1
  else
    env -u JOBS -u CMAKE_BUILD_PARALLEL_LEVEL PATH="$WORK/bin:$PATH" BUILD_DIR="$WORK/build" \
      ASAN_BUILD_DIR="$WORK/asan" "$DEV" "$verb" >/dev/null 2>&1
  fi || fail "$verb with JOBS='$jobs' failed"
}

# calls_of PATTERN: the calls that match PATTERN.
calls_of() { grep -E -- "$1" "$WORK/calls" 2>/dev/null; }

cores=$(nproc)
for verb in build test sanitize; do
  run "$verb" 3
  builds=$(calls_of '^cmake --build ')
  [ -n "$builds" ] || fail "$verb: no build"
  if grep -v -- ' -j 3 .*CMAKE_BUILD_PARALLEL_LEVEL=3' <<<"$builds" | grep -q .; then
    fail "$verb with JOBS=3: a build without -j 3: $builds"
  fi
  run "$verb" ""
  builds=$(calls_of '^cmake --build ')
  grep -q -- ' -j ' <<<"$builds" && fail "$verb without JOBS: a build was limited: $builds"
  grep -q 'CMAKE_BUILD_PARALLEL_LEVEL=unset' <<<"$builds" ||
    fail "$verb without JOBS: CMAKE_BUILD_PARALLEL_LEVEL was set: $builds"
done
for verb in test sanitize; do
  run "$verb" 3
  calls_of '^ctest --preset .* -j 3 ' >/dev/null || fail "$verb with JOBS=3: $(calls_of '^ctest')"
  run "$verb" ""
  calls_of "^ctest --preset .* -j $cores " >/dev/null ||
    fail "$verb without JOBS: not one test per core: $(calls_of '^ctest')"
done
# A JOBS that is no number is refused before anything runs.
rm -f "$WORK/calls"
env PATH="$WORK/bin:$PATH" BUILD_DIR="$WORK/build" JOBS=two "$DEV" build >/dev/null 2>&1 &&
  fail "JOBS=two was taken"
[ -e "$WORK/calls" ] && fail "JOBS=two: cmake ran"

[ "$failed" -eq 0 ] && echo "dev.sh JOBS: passed"
exit "$failed"
