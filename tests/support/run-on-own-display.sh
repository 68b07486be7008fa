#!/usr/bin/env bash
# run-on-own-display.sh [--screen WxHxD] PROGRAM ARGS...: runs a test program on an X server of its own and exits
# with the program's status (77, which CTest counts as skipped, when Xvfb is missing). Test processes that run side
# by side would otherwise share one display: its pointer, its keyboard focus and its stacking order, so that one
# test's clicks and windows reach another's. The server picks a free display number itself (-displayfd) and
# tells it once it accepts clients, so two starts at once never take the same one; it goes with the program,
# leaving no socket or lock file behind.
set -u
screen=1280x1024x24
if [ "${1:-}" = "--screen" ]; then
  screen=$2
  shift 2
fi
command -v Xvfb >/dev/null || { echo "Xvfb is missing: run scripts/install-deps"; exit 77; }
folder=$(mktemp -d "${TMPDIR:-/tmp}/quenvar-display.XXXXXX")
server=
stop() {
  if [ -n "$server" ]; then
    kill -TERM "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$folder"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
mkfifo "$folder/display"
# -noreset: the server would otherwise reset whenever its last client leaves, which a program that opens a
# second connection (the X test extension's, a grab) at that moment could not survive.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$folder/display" </dev/null >"$folder/log" 2>&1 &
server=$!
# The number comes once the server is ready; an end of file without it means the server did not start.
number=
read -r number <"$folder/display"
if [ -z "$number" ]; then
  echo "Xvfb did not start:"
  cat "$folder/log"
  exit 1
fi
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
"$@"
