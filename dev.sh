#!/usr/bin/env bash
# Set-up, build and test in one place.
#
#   ./dev.sh demo     install what is missing, build, and start the demonstration
#   ./dev.sh test     install what is missing, build, and run every test
#   ./dev.sh build    install what is missing and build
#   ./dev.sh bench    install what the benchmark needs too, and run it (bench/README.md)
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
# Only the benchmark needs these: its peer form, its micro-benchmarks and its script checker.
BENCH_PACKAGES=(libncurses-dev libbenchmark-dev python3)
# Only the fuzz targets need these: clang with its sanitizer and libFuzzer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-dev)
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

build() {
  install_missing
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DVELLUMIX_WERROR="${VELLUMIX_WERROR:-OFF}" "${CMAKE_ARGS[@]}" >/dev/null
  cmake --build "$BUILD_DIR"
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
  # One Wine server for the whole run. Left to itself it ends a few seconds after its last
  # program has, and a test starting just then finds it going ("recvmsg: Connection reset by
  # peer"): on a loaded machine the gaps between tests are that long. A server left from an
  # earlier run in this prefix is ended first, so that the one started here is the persistent one.
  wineserver -k 2>/dev/null || true
  wineserver -w
  wineserver -p
  # The first start of Wine creates the prefix, which takes a while: done once here, before any
  # test's time starts running. Its chatter is kept and shown only if it fails.
  local status=0
  if ! wineboot -i >"$dir/wineboot.log" 2>&1; then
    cat "$dir/wineboot.log" >&2
    status=1
  else
    ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" || status=$?
  fi
  wineserver -k 2>/dev/null || true
  return "$status"
}

CMAKE_ARGS=()
case "${1:-}" in
  demo)
    build >/dev/null
    exec "$BUILD_DIR/demo/vellumix"
    ;;
  test)
    build
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
    ;;
  build)
    build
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
  *)
    echo "usage: $0 demo|test|build|bench|fuzz|windows" >&2
    exit 2
    ;;
esac
