#!/usr/bin/env bash
# Set-up, build and test in one place.
#
#   ./dev.sh demo     install what is missing, build the demonstration alone, and start it
#   ./dev.sh test     install what is missing, build, run every test, and check that every test's
#                     name is at most 120 characters long
#   ./dev.sh stress [N] install what is missing (stress-ng too), build, and run every end-to-end
#                     test (ctest label e2e) up to N times (20), each until it fails, while a CPU
#                     hog runs on every core (JOBS: on that many); the hogs are stopped however
#                     the run ends, and the run's time is reported
#   ./dev.sh build    install what is missing and build
#   ./dev.sh format   format every tracked C++ file with clang-format (the repo's .clang-format)
#   ./dev.sh lint     check the house style: every tracked C++ file formatted, no shellcheck
#                     finding in the shell scripts; fails on either
#   ./dev.sh sanitize install what is missing, build with AddressSanitizer and
#                     UndefinedBehaviorSanitizer into build-asan/ and run every test there
#   ./dev.sh bench    install what the benchmark needs too, and run it (bench/README.md); its
#                     figures go to docs/measured/ and into the pages that quote them
#   ./dev.sh docs     install Doxygen, and build the site into build-docs/html/: the guides and the
#                     other Markdown pages with the API reference, from the headers as an install
#                     puts them; fails on any Doxygen warning and on any broken link
#   ./dev.sh fuzz [S] install clang too, build the fuzz targets and run each for S seconds (30)
#   ./dev.sh windows  install MinGW-w64 and Wine, cross-build for Windows into build-windows/ and
#                     run the tests under Wine
#   ./dev.sh web      install Emscripten, Chromium, Firefox, Node.js and the npm packages of
#                     web/package-lock.json, build for WebAssembly into build-web/ (the site is
#                     build-web/site/) and run the tests: the unit tests under node, the pages in
#                     headless Chromium and Firefox, the demo's budgets
#   ./dev.sh web serve [PORT]    build the site if need be and serve it, compressed, on
#                                127.0.0.1:PORT (8000)
#   ./dev.sh web measure         build, then measure the demo's page in headless Chromium and
#                                Firefox (web/measure.js); the figures go to docs/measured/web.json
#                                and into the pages that quote them
#
# Each build is one of the configure presets of CMakePresets.json (default, sanitizer, fuzz, bench,
# windows, web) in its own folder. JOBS=N limits every verb to N parallel compile jobs and N tests
# (or fuzzers) at once, for a shared machine; unset, they take every core. VELLUMIX_WERROR=ON
# makes warnings errors in every build, BUILD_TYPE sets CMake's build type, and BUILD_DIR
# (build/), ASAN_BUILD_DIR (build-asan/), WINDOWS_BUILD_DIR (build-windows/) and WEB_BUILD_DIR
# (build-web/) say where the builds go.
#
# Packages come from Debian through apt-get (run as root, or with sudo available).
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${BUILD_DIR:-build}
# JOBS=N: at most N compile jobs in every build and N tests at once in every test run (ctest -j),
# the builds that scripts and tests start themselves included (CMAKE_BUILD_PARALLEL_LEVEL), and at
# most N fuzzer processes at once. Unset, a build takes Ninja's default (every core and two more)
# and a test run one test per core.
if [ -n "${JOBS:-}" ]; then
  [[ "$JOBS" =~ ^[1-9][0-9]*$ ]] || {
    echo "JOBS=$JOBS: JOBS is a number of parallel jobs, 1 or more" >&2
    exit 2
  }
  BUILD_JOBS=(-j "$JOBS")
  TEST_JOBS=$JOBS
  export JOBS CMAKE_BUILD_PARALLEL_LEVEL=$JOBS
else
  BUILD_JOBS=()
  TEST_JOBS=$(nproc)
fi
# Debian packages the build and the tests need.
PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev tmux libvterm-dev python3)
# Only the tests need these: the terminal descriptions beyond the base set (ncurses-term; kitty's
# is packaged apart), and the X terminal emulators with a virtual display and a key presser for
# the end-to-end tests in real emulators (tests/e2e/x_terminals_e2e.sh; kitty, which speaks the
# keyboard protocol, draws there with Mesa's software OpenGL, libgl1-mesa-dri), and gnuplot for
# the test that draws the benchmark's chart; without them those tests are skipped.
TEST_PACKAGES=(ncurses-term kitty-terminfo xvfb xterm stterm rxvt-unicode kitty libgl1-mesa-dri
  xdotool x11-utils gnuplot-nox)
# Only the stress run needs this: the CPU hog it runs on every core beside the tests.
STRESS_PACKAGES=(stress-ng)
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
# The WebAssembly build: Emscripten, GoogleTest's sources to build for it, the font the page's
# glyphs are made from, Node.js to run the tests and compress the site, and the two browser
# engines the pages are tested in, Chromium and Firefox. npm is checked apart: some Node.js
# packages bring it along, Debian's is a package of its own.
WEB_PACKAGES=(cmake ninja-build emscripten googletest unifont nodejs chromium firefox-esr)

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

# configure PRESET DIR: the configure preset of CMakePresets.json in DIR, with warnings as errors
# when VELLUMIX_WERROR is ON, and the build type BUILD_TYPE when it is set (else the preset's).
configure() {
  local args=(-DVELLUMIX_WERROR="${VELLUMIX_WERROR:-OFF}")
  [ -n "${BUILD_TYPE:-}" ] && args+=(-DCMAKE_BUILD_TYPE="$BUILD_TYPE")
  cmake --preset "$1" -B "$2" "${args[@]}" >/dev/null
}

# build [TARGET...]: configures $BUILD_DIR with the default preset, then builds the targets named
# (all of them when none is), showing the build's progress.
build() {
  install_missing
  configure default "$BUILD_DIR"
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$BUILD_DIR" "${BUILD_JOBS[@]}" "${targets[@]}"
}

# check_test_names DIR: test names are read in ctest's output and in CI logs: each stays within
# 120 characters (a parameterised case is named by its table, not by its bytes).
check_test_names() {
  local long_names
  long_names=$(ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p' | awk 'length > 120')
  if [ -n "$long_names" ]; then
    echo "ctest names longer than 120 characters:" >&2
    echo "$long_names" >&2
    return 1
  fi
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

# --- The verbs: one function each, and one arm of the case below ---

verb_demo() {
  echo "Building the demonstration in $BUILD_DIR/" >&2
  build vellumix
  exec "$BUILD_DIR/demo/vellumix"
}

verb_test() {
  PACKAGES+=("${TEST_PACKAGES[@]}")
  build
  ctest --preset default --test-dir "$BUILD_DIR" -j "$TEST_JOBS"
  check_test_names "$BUILD_DIR"
}

verb_build() {
  build
}

# The end-to-end tests on a machine whose every core is busy, as CI's may be: each of them run up
# to N times (20), until it fails, by ctest, as many at once as there are cores, while stress-ng
# keeps one CPU hog per core busy (JOBS: that many tests at once, and that many hogs). A test that waits a fixed time, reads a line before it is
# whole, or races the program it drives fails here where an idle machine lets it pass.
verb_stress() {
  local repeats=${1:-20}
  [[ "$repeats" =~ ^[1-9][0-9]*$ ]] || {
    echo "usage: $0 stress [N], N a number of runs (20)" >&2
    exit 2
  }
  PACKAGES+=("${TEST_PACKAGES[@]}" "${STRESS_PACKAGES[@]}")
  build
  local hogs=$TEST_JOBS start status=0
  stress-ng --cpu "$hogs" --quiet &
  STRESS_PID=$!
  # Stopped on every way out: the end of the run, a failure, Ctrl-C.
  trap 'kill "$STRESS_PID" 2>/dev/null; wait "$STRESS_PID" 2>/dev/null' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  echo "stress: $hogs CPU hogs; the e2e tests, $hogs at once, up to $repeats times each" >&2
  start=$SECONDS
  ctest --test-dir "$BUILD_DIR" -L e2e --repeat until-fail:"$repeats" -j "$hogs" \
    --output-on-failure || status=$?
  echo "stress: $([ "$status" -eq 0 ] && echo passed || echo FAILED) in $((SECONDS - start)) s" \
    "($repeats runs of each e2e test at most, $hogs CPU hogs)" >&2
  return "$status"
}

verb_format() {
  PACKAGES=("${STYLE_PACKAGES[@]}")
  install_missing
  cpp_files | xargs -0 clang-format -i
}

verb_lint() {
  PACKAGES=("${STYLE_PACKAGES[@]}")
  install_missing
  lint
}

# Every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer (the sanitizer
# preset) in build-asan/ (ASAN_BUILD_DIR); any report fails its test.
verb_sanitize() {
  PACKAGES+=("${TEST_PACKAGES[@]}")
  install_missing
  local dir=${ASAN_BUILD_DIR:-build-asan}
  configure sanitizer "$dir"
  cmake --build "$dir" "${BUILD_JOBS[@]}"
  ctest --preset sanitizer --test-dir "$dir" -j "$TEST_JOBS"
}

verb_bench() {
  PACKAGES+=("${BENCH_PACKAGES[@]}")
  install_missing
  exec bench/run.sh
}

verb_fuzz() {
  PACKAGES+=("${FUZZ_PACKAGES[@]}")
  install_missing
  exec fuzz/run.sh "$@"
}

# Cross-builds into build-windows/ (WINDOWS_BUILD_DIR) and runs the tests there under Wine, in a
# Wine prefix of its own inside the build folder, so nothing of the user's own Wine is touched.
verb_windows() {
  PACKAGES=("${WINDOWS_PACKAGES[@]}")
  install_missing
  local dir=${WINDOWS_BUILD_DIR:-build-windows}
  configure windows "$dir"
  cmake --build "$dir" "${BUILD_JOBS[@]}"
  tests/windows/with_wine.sh "$dir" ctest --preset windows --test-dir "$dir" -j "$TEST_JOBS"
}

# Builds the site into build-docs/html/ (DOCS_DIR): the Markdown pages (the README, the guides in
# docs/, the benchmark's README, CONTRIBUTING.md and CHANGELOG.md; docs/site/pages.py lists them)
# and the API reference, from the headers exactly as an install puts them: BUILD_DIR is
# configured and its install component "headers" alone, which needs nothing built, is installed
# into build-docs/stage/; Doxygen reads that staged include folder, through the filter that turns
# the headers' comments into its documentation, and the pages through the one that makes their
# links the site's (docs/site/). A warning (an undocumented function, type or parameter, a
# reference that leads nowhere, a comment it cannot read) fails the run, and so does a broken
# link or anchor in the site or in the Markdown files themselves (docs/site/links.py).
verb_docs() {
  PACKAGES+=("${DOCS_PACKAGES[@]}")
  install_missing
  configure default "$BUILD_DIR"
  local dir=${DOCS_DIR:-build-docs}
  mkdir -p "$dir"
  dir=$(realpath "$dir")
  rm -rf "$dir/stage" "$dir/html"
  cmake --install "$BUILD_DIR" --component headers --prefix "$dir/stage" >/dev/null
  local include="$dir/stage/include" version pages=()
  [ -f "$include/vellumix/form.hpp" ] || {
    echo "docs: the install put no headers in $include" >&2
    return 1
  }
  version=$(sed -n 's/^#define VELLUMIX_VERSION_STRING "\(.*\)"$/\1/p' "$include/vellumix/version.hpp")
  mapfile -t pages < <(python3 docs/site/pages.py --list)
  VELLUMIX_DOCS_PAGES="${pages[*]/#/$PWD/}" VELLUMIX_DOCS_MAINPAGE="$PWD/README.md" \
    VELLUMIX_DOCS_INPUT="$include" VELLUMIX_DOCS_OUTPUT="$dir" VELLUMIX_VERSION="$version" \
    VELLUMIX_DOCS_IMAGES="$PWD/docs $PWD/bench" \
    VELLUMIX_DOCS_FILTER="$PWD/docs/site/doc_comments.py" \
    VELLUMIX_DOCS_PAGE_FILTER="$PWD/docs/site/pages.py" doxygen docs/site/Doxyfile
  # Every warning but the one kind the Doxyfile says why it lets through.
  local warnings
  warnings=$(grep -v ': warning: return type of member .* is not documented$' \
    "$dir/doxygen-warnings.txt" || true)
  if [ -n "$warnings" ]; then
    echo "$warnings" >&2
    echo "docs: Doxygen warned ($dir/doxygen-warnings.txt)" >&2
    return 1
  fi
  python3 docs/site/links.py --html "$dir/html" --markdown "${pages[@]}"
  echo "The site: $dir/html/index.html" >&2
}

WEB_BUILD_DIR=${WEB_BUILD_DIR:-build-web}

# Installs what the WebAssembly build needs, the npm packages of web/package-lock.json into
# build-web/npm/ (again only when the lock file changed), and configures build-web/ with the web
# preset.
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
    [ ! -d "$npm_dir/node_modules/puppeteer-core" ]; then
    mkdir -p "$npm_dir"
    cp web/package.json web/package-lock.json "$npm_dir/"
    (cd "$npm_dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
  configure web "$WEB_BUILD_DIR"
}

verb_web() {
  case "${1:-}" in
    "")
      web_setup
      cmake --build "$WEB_BUILD_DIR" "${BUILD_JOBS[@]}"
      ctest --preset web --test-dir "$WEB_BUILD_DIR" -j "$TEST_JOBS"
      ;;
    serve)
      web_setup
      cmake --build "$WEB_BUILD_DIR" "${BUILD_JOBS[@]}" --target web_site
      exec node web/serve.js "$WEB_BUILD_DIR/site" "${2:-8000}"
      ;;
    measure)
      # The figures go to the record the documentation is written from, and into the pages.
      web_setup
      cmake --build "$WEB_BUILD_DIR" "${BUILD_JOBS[@]}" --target web_site
      local status=0
      NODE_PATH="$WEB_BUILD_DIR/npm/node_modules" node web/measure.js "$WEB_BUILD_DIR/site" \
        --record docs/measured/web.json || status=$?
      python3 docs/site/regions.py write --only figures
      return "$status"
      ;;
    *)
      echo "usage: $0 web [serve [PORT] | measure]" >&2
      exit 2
      ;;
  esac
}

verb=${1:-}
[ $# -gt 0 ] && shift
case "$verb" in
  demo) verb_demo ;;
  test) verb_test ;;
  stress) verb_stress "$@" ;;
  build) verb_build ;;
  format) verb_format ;;
  lint) verb_lint ;;
  sanitize) verb_sanitize ;;
  bench) verb_bench ;;
  docs) verb_docs ;;
  fuzz) verb_fuzz "$@" ;;
  windows) verb_windows ;;
  web) verb_web "$@" ;;
  *)
    echo "usage: $0 demo|test|stress|build|format|lint|sanitize|bench|docs|fuzz|windows|web" >&2
    exit 2
    ;;
esac
