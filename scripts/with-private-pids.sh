#!/bin/sh
# Runs a command in a PID namespace of its own (with a /proc showing only that namespace), so that
# whatever it stops by name (the launcher stops this user's game clients) is what it started.
# Root makes one directly; another user through a user namespace that keeps its user id, since
# nginx started as root (uid 0 inside) would change to a user the namespace does not know.
# Where the machine allows no such namespace, says why and exits 77, which CTest reads as a skip.
set -u
if [ "$(id -u)" = 0 ]; then
  private="unshare --pid --fork --mount-proc --kill-child"
else
  private="unshare --user --map-current-user --pid --fork --mount-proc --kill-child"
fi
if ! reason=$($private true 2>&1); then
  echo "SKIPPED: no private PID namespace on this machine (${reason:-unshare failed}); not running $1" >&2
  exit 77
fi
exec $private "$@"
