#!/usr/bin/env bash
# Set-up, build and test in one place.
#
#   ./dev.sh demo     install what is missing, build the demonstration alone, and start it
#   ./dev.sh test     install what is missing, build, and run every test
#   ./dev.sh build    install what is missing and build
#   ./dev.sh format   format every tracked C++ file with clang-format (the repo's .clang-format)
#   ./dev.sh lint     check the house style: every tracked C++ file formatted, no shellcheck
#                     finding in the shell scripts; fails on either
#   ./dev.sh bench    install what the benchmark needs too, and run it (bench/README.md)
#   ./dev.sh fuzz [S] install clang too, build the fuzz targets and run each for S seconds (30)
#
# Packages come from Debian through apt-get (run as root, or with sudo available).
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${BUILD_DIR:-build}
# Debian packages the build and the tests need.
PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev tmux libvterm-dev python3)
# Only the tests need these: the terminal descriptions beyond the base set (ncurses-term; kitty's
# is packaged apart), and the X terminal emulators with a virtual display and a key presser for
# the end-to-end tests in real emulators (tests/e2e/x_terminals_e2e.sh); without them those tests
# are skipped.
TEST_PACKAGES=(ncurses-term kitty-terminfo xvfb xterm stterm xdotool x11-utils)
# Only the benchmark needs these: its peer form, its micro-benchmarks and its script checker.
BENCH_PACKAGES=(libncurses-dev libbenchmark-dev python3)
# Only the fuzz targets need these: clang with its sanitizer and libFuzzer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-dev)
# Only formatting and the style checks need these. Formatting depends on clang-format's version:
# the one Debian ships is the one CI checks with.
STYLE_PACKAGES=(clang-format shellcheck git)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
}

# build [TARGET...]: configures, then builds the targets named (all of them when none is),
# showing the build's progress.
build() {
  install_missing
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DVELLUMIX_WERROR="${VELLUMIX_WERROR:-OFF}" "${CMAKE_ARGS[@]}" >/dev/null
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$BUILD_DIR" "${targets[@]}"
}

# The tracked C++ sources and headers, NUL-separated.
cpp_files() {
  git ls-files -z -- '*.cpp' '*.hpp' '*.h' '*.cc'
}

# The tracked shell scripts, one per line: the *.sh files and the files that start with a sh or
# bash #! line (dev.sh, .ci/run).
shell_scripts() {
  local f
  git ls-files | while IFS= read -r f; do
    case "$f" in
      *.sh) echo "$f" ;;
      *) [ -f "$f" ] && head -n1 "$f" | grep -qE '^#!.*[/ ](ba)?sh$' && echo "$f" ;;
    esac
  done
}

lint() {
  local status=0
  echo "clang-format: checking the tracked C++ files" >&2
  cpp_files | xargs -0 clang-format --dry-run -Werror || status=1
  echo "shellcheck: checking the shell scripts" >&2
  local scripts=()
  mapfile -t scripts < <(shell_scripts)
  shellcheck "${scripts[@]}" || status=1
  [ "$status" -eq 0 ] && echo "style: clean" >&2
  return "$status"
}

CMAKE_ARGS=()
case "${1:-}" in
  demo)
    echo "Building the demonstration in $BUILD_DIR/" >&2
    build vellumix
    exec "$BUILD_DIR/demo/vellumix"
    ;;
  test)
    PACKAGES+=("${TEST_PACKAGES[@]}")
    build
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
    ;;
  build)
    build
    ;;
  format)
    PACKAGES=("${STYLE_PACKAGES[@]}")
    install_missing
    cpp_files | xargs -0 clang-format -i
    ;;
  lint)
    PACKAGES=("${STYLE_PACKAGES[@]}")
    install_missing
    lint
    ;;
  bench)
    PACKAGES+=("${BENCH_PACKAGES[@]}")
    install_missing
    exec bench/run.sh
    ;;
  fuzz)
    PACKAGES+=("${FUZZ_PACKAGES[@]}")
    install_missing
    shift
    exec fuzz/run.sh "$@"
    ;;
  *)
    echo "usage: $0 demo|test|build|format|lint|bench|fuzz" >&2
    exit 2
    ;;
esac
