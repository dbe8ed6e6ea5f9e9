#!/usr/bin/env bash
# Runs a command with DISPLAY set to a fresh Xvfb server, which is stopped afterwards.
set -euo pipefail
display=":$((90 + RANDOM % 400))"
while [ -e "/tmp/.X${display#:}-lock" ]; do display=":$((90 + RANDOM % 400))"; done
Xvfb "$display" -screen 0 1920x1080x24 -noreset -nolisten tcp >/tmp/xvfb-${display#:}.log 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
DISPLAY="$display" "$@"
