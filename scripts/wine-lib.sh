# Shared by the scripts that drive the program under Wine; source it from the project root.
# shellcheck shell=bash
# build_tree: installs what is missing and brings build/ up to date.
# start_session DIR: a Wine session of its own in DIR, stopped when the script exits.
# probe ARGS...: the test helper (tests/probe/probe.cpp) in that session.
# win PATH: the Windows form of a Unix path (Wine's Z: drive).

build_tree() {
  scripts/install-deps.sh "$@"
  cmake --preset windows-x86 >/dev/null
  cmake --build --preset windows-x86 -j "$(nproc)" >/dev/null
}

start_session() {
  export WINE_SESSION_DIR=$1
  cmake/wine-session.sh start "$WINE_SESSION_DIR"
  # shellcheck disable=SC2064
  trap "cmake/wine-session.sh stop '$WINE_SESSION_DIR'" EXIT
}

# Sourced from the project root; the helpers work from any folder after that.
wine_lib_root=$(pwd)
probe() { "$wine_lib_root/cmake/wine-run.sh" "${BIN_DIR:-$wine_lib_root/build/bin}/probe.exe" "$@"; }

win() { printf 'Z:%s' "$1" | tr / '\\'; }
