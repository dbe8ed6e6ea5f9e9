#!/usr/bin/env bash
# The whole road on one machine: installs what is needed, builds the launcher and the list maker,
# makes a demo download server (python3 -m http.server on 127.0.0.1:8080) with a small game, and
# starts the launcher in a demo installation directory under demo/.
#
#   bash scripts/run.sh                      # first run: the whole game downloads; later runs: nothing to do
#   RUNEVA_DEMO_FRESH=1 bash scripts/run.sh  # starts again from nothing (the same as removing demo/)
#
# The demo's game files and its installation are kept between runs, as a player's are between two
# starts of the launcher. Without a display ($DISPLAY unset) it runs the launcher under a private
# Xvfb (scripts/with-xvfb.sh) and says how to take a picture of it. CMAKE_BUILD_PARALLEL_LEVEL sets
# the build's jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
port=8080

port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
if port_taken; then
  echo "something already listens on 127.0.0.1:$port, where the demo server must run; stop it first." >&2
  echo "To see what holds it: ss -ltnp 'sport = :$port'" >&2
  exit 1
fi

bash scripts/install-deps.sh

build=${RUNEVA_BUILD_DIR:-build/demo}
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "First build in $build: configuring, then compiling the launcher, its two libraries and the list"
  echo "maker, which takes several minutes (ninja counts the steps as it goes). Later runs rebuild only what changed."
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUNEVA_TESTS=OFF
fi
cmake --build "$build" --target RunevaLauncher runeva-patchlist -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# The build's server settings (the launcher has them compiled in).
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
base_url=$(cache_value RUNEVA_BASE_URL)
files_path=$(cache_value RUNEVA_FILES_PATH)
if [ "$base_url" != "http://127.0.0.1:$port/" ]; then
  echo "run.sh serves the demo on http://127.0.0.1:$port/, but this build asks $base_url" >&2
  echo "configure with -DRUNEVA_BASE_URL=http://127.0.0.1:$port/ for the demo" >&2
  exit 1
fi

demo=$root/demo
server=$demo/server
install=$demo/install
if [ "${RUNEVA_DEMO_FRESH:-0}" = 1 ]; then
  rm -rf "$demo"
fi

# A small demo game, made once: some data files and the game program, a script that says it started.
if [ ! -f "$server/.made" ]; then
  rm -rf "$server"
  mkdir -p "$server/$files_path/data" "$server/$files_path/bin"
  cat > "$server/$files_path/Runeva.exe" <<'GAME'
#!/bin/sh
echo "Runeva demo game started in $(pwd) at $(date)" | tee -a game.log
command -v zenity >/dev/null && zenity --info --title=Runeva --text="The demo game would start here." 2>/dev/null || true
GAME
  chmod +x "$server/$files_path/Runeva.exe"
  echo "Welcome to the Runeva demo." > "$server/$files_path/readme.txt"
  head -c $((24 * 1024 * 1024)) /dev/urandom > "$server/$files_path/data/pack01.pak"
  head -c $((256 * 1024)) /dev/urandom > "$server/$files_path/data/pack01.idx"
  head -c $((3 * 1024 * 1024)) /dev/urandom > "$server/$files_path/bin/client.dat"
  touch "$server/.made"
fi
# The lists follow the files and the build's paths.
"$build/tools/patchlist/runeva-patchlist" "$server" --version 1 --delete ./old-cache

# The demo installation, made once: the settings tool and the self-updater the launcher may start
# (the server does not hold them), and something for the first update to delete. The game program
# comes with the first update, which makes it executable.
if [ ! -d "$install" ]; then
  mkdir -p "$install/old-cache"
  echo stale > "$install/old-cache/stale.txt"
  for tool in config.exe patchupdater.exe; do
    printf '#!/bin/sh\necho "%s started" | tee -a tools.log\n' "$tool" > "$install/$tool"
    chmod +x "$install/$tool"
  done
fi

# The demo server, on loopback only; it stops when this script ends.
if port_taken; then
  echo "something started listening on 127.0.0.1:$port while the demo was being built; stop it first." >&2
  echo "To see what holds it: ss -ltnp 'sport = :$port'" >&2
  exit 1
fi
python3 -m http.server --bind 127.0.0.1 "$port" --directory "$server" >"$demo/server.log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  port_taken && break
  sleep 0.1
done

launcher=$root/$build/src/patcher/RunevaLauncher
echo "demo server: $base_url (serving $server)"
echo "installation: $install"
echo "The launcher's close button (top right) or Ctrl-C ends the demo."
cd "$install"
if [ -n "${DISPLAY:-}" ]; then
  "$launcher" || status=$?
else
  echo "No DISPLAY: running the launcher under a private Xvfb, where nothing is visible."
  echo "To watch it, run this script from an X session."
  bash "$root/scripts/with-xvfb.sh" bash -c 'echo "For a picture of it meanwhile: DISPLAY=$DISPLAY import -window root runeva.png"; exec "$0"' "$launcher" || status=$?
fi
echo "launcher ended with exit code ${status:-0}"
exit "${status:-0}"
