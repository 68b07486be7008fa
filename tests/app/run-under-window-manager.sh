#!/usr/bin/env bash
# run-under-window-manager.sh PROGRAM ARGS...: runs a window test program on an X server of its own under the
# openbox window manager, started once openbox is up, and exits with the program's status (77, which CTest counts
# as skipped, when openbox or Xvfb is missing). The suite's other window programs each have a server of their own
# without a window manager. The screen is a laptop's, 1000 pixels high: the tallest menu must still be read to its
# end there.
set -u
if [ "${1:-}" = "--inside" ]; then
  status_file=$2
  shift 2
  "$@"
  echo $? >"$status_file"
  openbox --exit
  exit 0
fi
for tool in openbox Xvfb; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps"; exit 77; }
done
status_file=$(mktemp)
trap 'rm -f "$status_file"' EXIT
startup=$(printf '%q ' "$(readlink -f "$0")" --inside "$status_file" "$@")
here=$(dirname "$(readlink -f "$0")")
"$here/../support/run-on-own-display.sh" --screen 1600x1000x24 openbox --sm-disable --startup "$startup"
status=$(cat "$status_file")
exit "${status:-1}"
