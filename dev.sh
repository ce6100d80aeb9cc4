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
#   ./dev.sh windows  install MinGW-w64 and Wine, cross-build for Windows into build-windows/ and
#                     run the tests under Wine
#   ./dev.sh web      install Emscripten, Chromium, Node.js and the npm packages of
#                     web/package-lock.json, build for WebAssembly into build-web/ (the site is
#                     build-web/site/) and run the tests: the unit tests under node, the pages in
#                     headless Chromium
#   ./dev.sh web serve [PORT]    build the site if need be and serve it on 127.0.0.1:PORT (8000)
#   ./dev.sh web measure         build, then measure the pages in headless Chromium
#                                (web/measure.js)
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
TEST_PACKAGES=(ncurses-term kitty-terminfo xvfb xterm stterm rxvt-unicode xdotool x11-utils)
# Only the benchmark needs these: its peer form, its micro-benchmarks and its script checker.
BENCH_PACKAGES=(libncurses-dev libbenchmark-dev python3)
# Only the fuzz targets need these: clang with its sanitizer and libFuzzer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-dev)
# Only formatting and the style checks need these. Formatting depends on clang-format's version:
# the one Debian ships is the one CI checks with.
STYLE_PACKAGES=(clang-format shellcheck git)
# The Windows build: the cross compiler, GoogleTest's sources to build for it, Wine to run what
# it makes, and tmux for the end-to-end test.
WINDOWS_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest wine wine64 tmux)
# The WebAssembly build: Emscripten, GoogleTest's sources to build for it, the font the page's
# glyphs are made from, Node.js to run the tests and Chromium for the pages. npm is checked apart:
# some Node.js packages bring it along, Debian's is a package of its own.
WEB_PACKAGES=(cmake ninja-build emscripten googletest unifont nodejs chromium)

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

WEB_BUILD_DIR=${WEB_BUILD_DIR:-build-web}

# Installs what the WebAssembly build needs, the npm packages of web/package-lock.json into
# build-web/npm/ (again only when the lock file changed), and configures build-web/.
web_setup() {
  PACKAGES=("${WEB_PACKAGES[@]}")
  install_missing
  if ! command -v npm >/dev/null; then
    PACKAGES=(npm)
    install_missing
  fi
  # Emscripten's own tools load acorn from Debian's node modules.
  export NODE_PATH=/usr/share/nodejs
  local npm_dir="$WEB_BUILD_DIR/npm"
  if ! cmp -s web/package-lock.json "$npm_dir/package-lock.json" ||
    [ ! -d "$npm_dir/node_modules/playwright-core" ]; then
    mkdir -p "$npm_dir"
    cp web/package.json web/package-lock.json "$npm_dir/"
    (cd "$npm_dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
  # The tests run under node; node 18 and later need this flag to run what Emscripten 3.1 makes.
  emcmake cmake -S . -B "$WEB_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-MinSizeRel}" \
    -DVELLUMIX_INSTALL=OFF -DVELLUMIX_GTEST_SOURCE_DIR=/usr/src/googletest \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" \
    -DVELLUMIX_WERROR="${VELLUMIX_WERROR:-OFF}" >/dev/null
}

web() {
  case "${1:-}" in
    "")
      web_setup
      cmake --build "$WEB_BUILD_DIR"
      ctest --test-dir "$WEB_BUILD_DIR" --output-on-failure -j "$(nproc)"
      ;;
    serve)
      web_setup
      cmake --build "$WEB_BUILD_DIR" --target web_site
      exec node web/serve.js "$WEB_BUILD_DIR/site" "${2:-8000}"
      ;;
    measure)
      web_setup
      cmake --build "$WEB_BUILD_DIR" --target web_site
      NODE_PATH="$WEB_BUILD_DIR/npm/node_modules" exec node web/measure.js "$WEB_BUILD_DIR/site"
      ;;
    *)
      echo "usage: $0 web [serve [PORT] | measure]" >&2
      exit 2
      ;;
  esac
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
  windows)
    windows
    ;;
  web)
    shift
    web "$@"
    ;;
  *)
    echo "usage: $0 demo|test|build|format|lint|bench|fuzz|windows|web" >&2
    exit 2
    ;;
esac
