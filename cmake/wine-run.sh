#!/bin/sh
# Runs one Windows program under Wine in the build's throwaway prefix, on the session's virtual display.
# The session (cmake/wine-session.sh) must have been started for the same folder.
set -e
session=${WINE_SESSION_DIR:?WINE_SESSION_DIR names the folder of a started Wine session}
[ -f "$session/env" ] || { echo "wine-run: no Wine session in $session (run: cmake/wine-session.sh start $session)" >&2; exit 2; }
. "$session/env"
export WINEPREFIX DISPLAY
if [ -n "${SESSION_LOCALE:-}" ]; then export LANG=$SESSION_LOCALE LC_ALL=$SESSION_LOCALE; fi
# Wine's errors only: a test that fails shows what Wine said of it, without the noise of fixmes.
export WINEDEBUG=${WINEDEBUG:-err+all,fixme-all}
# Without the host's address randomisation: see cmake/wine-session.sh.
exec setarch "$(uname -m)" -R wine "$@"
