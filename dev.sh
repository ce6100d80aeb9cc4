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
#   ./dev.sh docs     install Doxygen, and build the API reference into build-docs/html/ from the
#                     headers as an install puts them; fails on any Doxygen warning
#   ./dev.sh fuzz [S] install clang too, build the fuzz targets and run each for S seconds (30)
#   ./dev.sh windows  install MinGW-w64 and Wine, cross-build for Windows into build-windows/ and
#                     run the tests under Wine
#
# Packages come from Debian through apt-get (run as root, or with sudo available).
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${BUILD_DIR:-build}
# Debian packages the build and the tests need.
PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev tmux libvterm-dev python3)
# Only the tests need these: the terminal descriptions beyond the base set (ncurses-term; kitty's
# is packaged apart), and the X terminal emulators with a virtual display and a key presser for
# the end-to-end tests in real emulators (tests/e2e/x_terminals_e2e.sh), and gnuplot for the test
# that draws the benchmark's chart; without them those tests are skipped.
TEST_PACKAGES=(ncurses-term kitty-terminfo xvfb xterm stterm rxvt-unicode xdotool x11-utils gnuplot-nox)
# Only the benchmark needs these: its peer form, its micro-benchmarks, its script checker and
# the chart of its ratios.
BENCH_PACKAGES=(libncurses-dev libbenchmark-dev python3 gnuplot-nox)
# Only the API reference needs these: Doxygen, and Python for its input filter.
DOCS_PACKAGES=(doxygen python3)
# Only the fuzz targets need these: clang with its sanitizer and libFuzzer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-dev)
# Only formatting and the style checks need these. Formatting depends on clang-format's version:
# the one Debian ships is the one CI checks with.
STYLE_PACKAGES=(clang-format shellcheck git)
# The Windows build: the cross compiler, GoogleTest's sources to build for it, Wine to run what
# it makes, and tmux for the end-to-end test.
WINDOWS_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest wine wine64 tmux)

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

# Cross-builds into build-windows/ (WINDOWS_BUILD_DIR) and runs the tests there under Wine, in a
# Wine prefix of its own inside the build folder, so nothing of the user's own Wine is touched.
windows() {
  PACKAGES=("${WINDOWS_PACKAGES[@]}")
  install_missing
  local dir=${WINDOWS_BUILD_DIR:-build-windows}
  mkdir -p "$dir"
  # Wine's settings for every program run here, ctest's included: the prefix, no debug output,
  # and no offer to install .NET or the HTML engine, which no console program needs.
  export WINEPREFIX="$PWD/$dir/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="env;WINEPREFIX=$WINEPREFIX;WINEDEBUG=$WINEDEBUG;WINEDLLOVERRIDES=$WINEDLLOVERRIDES;wine" \
    -DVELLUMIX_GTEST_SOURCE_DIR=/usr/src/googletest \
    -DVELLUMIX_WERROR="${VELLUMIX_WERROR:-OFF}" >/dev/null
  cmake --build "$dir"
  start_wine "$dir"
  # A test that fails is run once more before it fails the run: on a loaded machine Wine now and
  # then fails to start a program at all (a failure within milliseconds, with no output). The
  # same tests run natively, without a second chance, in ./dev.sh test.
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --repeat until-pass:2
}

# start_wine DIR: Wine made ready for a test run in the prefix DIR/wine, and kept so until this
# script ends. Two things of Wine's own would otherwise fail tests on a loaded machine:
# - its server ends a few seconds after its last program, and a program starting just then finds
#   it going ("recvmsg: Connection reset by peer"): the server is made persistent;
# - its service processes end a while after the last program too, and are started again by the
#   next, inheriting that program's output: ctest, waiting for the end of a test's output, waits
#   for them, past the test's timeout. A program of no use but to run is kept alive for the whole
#   run (cmd.exe waiting for a line on a pipe that never gets one), so the services never end.
# A server left from an earlier run in this prefix is ended first. On the way out the pipe's
# writer closes, which ends the waiting program wherever this script ends, and the server is
# ended with whatever still runs in the prefix.
start_wine() {
  local dir=$1
  trap 'wineserver -k 2>/dev/null || true' EXIT
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  # The first start of Wine creates the prefix, which takes a while: done once here, before any
  # test's time starts running. Its chatter is kept and shown only if it fails.
  if ! wineboot -i >"$dir/wineboot.log" 2>&1; then
    cat "$dir/wineboot.log" >&2
    return 1
  fi
  # The server wineboot started is let end (with the services it started), and the persistent
  # one takes its place; the server needs the prefix to exist.
  wineserver -w
  wineserver -p
  local fifo="$dir/wine-keeper.fifo" log="$dir/wine-keeper.log" keeper
  rm -f "$fifo" "$log"
  mkfifo "$fifo"
  exec {keeper}<>"$fifo"
  wine cmd.exe /c "echo running& set /p line=" <"$fifo" >"$log" 2>&1 {keeper}>&- &
  local tries=600  # 60 seconds
  until grep -q running "$log" 2>/dev/null; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then
      echo "Wine did not start its keeper program" >&2
      return 1
    fi
    sleep 0.1
  done
}

# Builds the API reference into build-docs/html/ (DOCS_DIR) from the headers exactly as an install
# puts them: the two libraries are built in BUILD_DIR and installed into build-docs/stage/, and
# Doxygen reads that staged include folder, through the filter that turns the headers' comments
# into its documentation (docs/api/). A warning (an undocumented function or type, a comment it
# cannot read) fails the run.
docs() {
  PACKAGES+=("${DOCS_PACKAGES[@]}")
  build vellumix_console vellumix_form
  local dir=${DOCS_DIR:-build-docs}
  mkdir -p "$dir"
  dir=$(realpath "$dir")
  rm -rf "$dir/stage" "$dir/html"
  cmake --install "$BUILD_DIR" --prefix "$dir/stage" >/dev/null
  local include="$dir/stage/include" version
  [ -f "$include/vellumix/form.hpp" ] || {
    echo "docs: the install put no headers in $include" >&2
    return 1
  }
  version=$(sed -n 's/^#define VELLUMIX_VERSION_STRING "\(.*\)"$/\1/p' "$include/vellumix/version.hpp")
  VELLUMIX_DOCS_INPUT="$include" VELLUMIX_DOCS_OUTPUT="$dir" VELLUMIX_VERSION="$version" \
    VELLUMIX_DOCS_FILTER="$PWD/docs/api/doc_comments.py" \
    VELLUMIX_DOCS_MAINPAGE="$PWD/docs/api/mainpage.md" doxygen docs/api/Doxyfile
  echo "API reference: $dir/html/index.html" >&2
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
  docs)
    docs
    ;;
  fuzz)
    PACKAGES+=("${FUZZ_PACKAGES[@]}")
    install_missing
    shift
    exec fuzz/run.sh "$@"
    ;;
  windows)
    windows
    ;;
  *)
    echo "usage: $0 demo|test|build|format|lint|bench|docs|fuzz|windows" >&2
    exit 2
    ;;
esac
