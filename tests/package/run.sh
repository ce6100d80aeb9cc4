#!/usr/bin/env bash
# Builds and runs the outside program of tests/package against the library in every way a host
# takes it in: the installed CMake package, pkg-config, add_subdirectory and FetchContent. Then,
# against the install: find_package with a component the package lacks must fail naming it; and
# the host guide's first-form.sh builds the library and examples/minimal against its own install,
# and the program is run on a terminal in tmux.
#
#   run.sh BUILD_DIR SOURCE_DIR WORK_DIR CXX_COMPILER
#
# BUILD_DIR is a built tree of the library; it is installed into WORK_DIR/prefix, and every
# outside build goes under WORK_DIR, which is emptied first.
set -euo pipefail
build_dir=$1
source_dir=$2
work=$3
cxx=$4
host_src="$source_dir/tests/package"

step() { echo "== $*"; }

rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"

step "install"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
# The installed headers are the host's API and nothing more: what a host program or its tests
# include. The library's own headers (console/src/) stay out, so that a host cannot come to rely
# on them; a header added to the API is added here too.
api_headers=(console.hpp console_error.hpp cp437.hpp form.hpp keys.hpp run_on_terminal.hpp
  screen.hpp terminal.hpp version.hpp virtual_console.hpp)
installed=$(cd "$prefix/include" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
expected=$(printf 'vellumix/%s\n' "${api_headers[@]}" | LC_ALL=C sort)
if [ "$installed" != "$expected" ]; then
  echo "the installed include/ is not the API's headers (< installed only, > missing):" >&2
  diff <(echo "$installed") <(echo "$expected") | grep '^[<>]' >&2
  exit 1
fi
# The licence is installed with the library.
cmp -s "$source_dir/LICENSE" "$prefix/share/doc/vellumix/LICENSE" || {
  echo "the licence is not installed as share/doc/vellumix/LICENSE" >&2
  exit 1
}
# The command for shell scripts, where the build made it for installing, is installed with its
# manual page, and runs from where it is.
if grep -q '^VELLUMIX_BUILD_CLI:BOOL=ON$' "$build_dir/CMakeCache.txt"; then
  cmp -s "$source_dir/cli/vellumix-form.1" "$prefix/share/man/man1/vellumix-form.1" || {
    echo "the manual page is not installed as share/man/man1/vellumix-form.1" >&2
    exit 1
  }
  "$prefix/bin/vellumix-form" --version | grep -qx "vellumix-form [0-9.]*" || {
    echo "bin/vellumix-form is not installed, or does not run" >&2
    exit 1
  }
fi
# The installed files name no path of the build or the source tree: the tree can be moved.
if grep -rlI -e "$source_dir" -e "$build_dir" "$prefix"; then
  echo "installed files above name the build or source tree" >&2
  exit 1
fi
# So move it, and use it from where it now is.
mv "$prefix" "$work/moved"
prefix="$work/moved"

configure_and_run() {
  local mode=$1
  shift
  step "$mode"
  cmake -S "$host_src" -B "$work/$mode" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
    -DVELLUMIX_HOST_MODE="$mode" "$@" >"$work/$mode.log" 2>&1 || {
    cat "$work/$mode.log"
    exit 1
  }
  cmake --build "$work/$mode" >>"$work/$mode.log" 2>&1 || {
    cat "$work/$mode.log"
    exit 1
  }
  # A host that took the library in from source asked for no compile_commands.json.
  if [ "$mode" != package ] && [ -e "$work/$mode/compile_commands.json" ]; then
    echo "taking the library in with $mode turned on CMAKE_EXPORT_COMPILE_COMMANDS" >&2
    exit 1
  fi
  # In a session of its own, without a controlling terminal: the host checks that a Terminal
  # refuses to start there.
  setsid -w "$work/$mode/host" </dev/null
}

configure_and_run package -DCMAKE_PREFIX_PATH="$prefix"

step "pkg-config"
pc_file=$(find "$prefix" -name vellumix.pc)
flags=$(PKG_CONFIG_PATH="$(dirname "$pc_file")" pkg-config --cflags --libs vellumix)
version=$(PKG_CONFIG_PATH="$(dirname "$pc_file")" pkg-config --modversion vellumix)
# shellcheck disable=SC2086  # the flags are words
"$cxx" -std=c++20 "-DHOST_EXPECTED_VERSION=\"$version\"" "$host_src/host.cpp" -o "$work/host-pc" \
  $flags
setsid -w "$work/host-pc" </dev/null

configure_and_run subdirectory -DVELLUMIX_SOURCE_DIR="$source_dir"
configure_and_run fetchcontent -DVELLUMIX_SOURCE_DIR="$source_dir"

# A component the package does not have: find_package fails, naming it and the ones there are.
step "unknown component"
if cmake -S "$host_src/unknown_component" -B "$work/unknown" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/unknown.log" 2>&1; then
  echo "find_package(vellumix COMPONENTS console forms) succeeded" >&2
  exit 1
fi
# CMake breaks the message's lines as it likes: it is read as one line.
message=$(tr -s ' \n' ' ' <"$work/unknown.log")
for words in 'vellumix has no component "forms"' 'its components are: console form'; do
  grep -qF "$words" <<<"$message" || {
    echo "find_package's message does not say: $words" >&2
    cat "$work/unknown.log" >&2
    exit 1
  }
done

# examples/minimal, the front page's first form, as a newcomer builds it: the host guide's
# first-form.sh (docs/host.md), as it stands there, run in a tmux pane from a scratch copy of the
# tree (every top-level entry a link to the source's, so that its build folders go to the scratch
# copy) with HOME in the work folder; it builds and installs the library, builds the program
# against the install and runs it, and a name is typed into it.
step "the host guide's first form"
tree="$work/tree"
mkdir -p "$tree" "$work/home"
for entry in "$source_dir"/*; do
  case ${entry##*/} in
    build*) ;;  # the source's own build folders stay out: the script makes its own
    *) ln -s "$entry" "$tree/" ;;
  esac
done
awk -v script=first-form.sh -f "$source_dir/cmake/doc_snippets.awk" "$source_dir/docs/host.md" \
  >"$work/first-form.sh" || exit 1
if command -v tmux >/dev/null; then
  # A socket of this run's own: named after its work folder (each build tree has its own) and
  # this process.
  socket="vellumix-minimal-$(printf '%s' "$work" | cksum | cut -d' ' -f1)-$$"
  tmx() { tmux -L "$socket" -f /dev/null "$@"; }
  trap 'tmx kill-server 2>/dev/null || true' EXIT
  # The pane stays after the script, so that its last lines can be read: the build's, then the
  # form over them, then what the program prints.
  tmx new-session -d -s minimal -x 80 -y 30 \
    "cd '$tree' && HOME='$work/home' CXX='$cxx' LC_ALL=C.UTF-8 sh '$work/first-form.sh'; \
      echo \"status \$?\"; exec sleep 120"
  # until SECONDS TEXT: waits for TEXT on the pane; gives up at once when the script has ended
  # without showing it.
  until_shown() {
    local tries=$(($1 * 50)) pane
    until pane=$(tmx capture-pane -p -t minimal) && grep -qF -- "$2" <<<"$pane"; do
      tries=$((tries - 1))
      if [ "$tries" -le 0 ] || grep -q '^status [0-9]' <<<"$pane"; then
        echo "the first form: no \"$2\" on the terminal:" >&2
        echo "$pane" >&2
        exit 1
      fi
      sleep 0.02
    done
  }
  until_shown 200 "Name: :"
  tmx send-keys -t minimal -l "ada"
  tmx send-keys -t minimal Enter
  until_shown 20 "status 0"
  until_shown 1 "Hello, ADA!"
else
  # Without a terminal the program refuses to start: the script builds all the same.
  (cd "$tree" && HOME="$work/home" CXX="$cxx" sh "$work/first-form.sh" >"$work/first-form.log" 2>&1)
  [ -x "$tree/build-minimal/minimal_form" ] || {
    tail -n 30 "$work/first-form.log" >&2
    exit 1
  }
  echo "tmux is not installed: the first form built, not run" >&2
fi
echo "== every way in works"
