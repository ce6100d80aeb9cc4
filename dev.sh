#!/usr/bin/env bash
# Set-up, build and test in one place.
#
#   ./dev.sh demo     install what is missing, build, and start the demonstration
#   ./dev.sh test     install what is missing, build, and run every test
#   ./dev.sh build    install what is missing and build
#   ./dev.sh bench    install what the benchmark needs too, and run it (bench/README.md)
#   ./dev.sh fuzz [S] install clang too, build the fuzz targets and run each for S seconds (30)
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
  *)
    echo "usage: $0 demo|test|build|bench|fuzz" >&2
    exit 2
    ;;
esac
