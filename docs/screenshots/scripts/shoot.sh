#!/bin/bash
# Takes the screenshots of one script of this folder again:
#   docs/screenshots/scripts/shoot.sh NAME [BUILD]
# NAME.txt is a velmora-host script whose `capture` lines save the X screen into
# docs/screenshots/. Its first lines say what the run needs (the host skips them as comments):
#   #% store NAME     the fixture store tests/fixtures/stores/NAME.xml, made with velmora-portal
#   #% run-samples    the store a new `make run` makes: the seed with tools/run-samples loaded
#                     (with s3: its files on the server, "Local Workspace" the account's owner)
#   #% s3             the local S3 server of tools/s3server, with the store's files put on it
#   #% ini LINE       a line of the host's Velmora.ini (one per line)
#   #% fixture-copy DIR   a copy of tests/fixtures/DIR as @ROOT@/DIR, its files last written on
#                     2023-06-01 UTC, older than anything the portal or S3 stamps (one per line)
# In the script @ROOT@ is the run's own root folder, @SRC@ the source tree and @SHOTS@
# docs/screenshots. The run has a fresh root (as the tests make one), the panel is docked and
# the host's window shows under xvfb-run on a screen of 1024 x 768 x 24, on the real clock, laid
# out on that screen as a person's is (--real-screen: with no window manager the main window
# fills it to its last row, where the tests' layout keeps 30 rows for a task bar).
# Pictures must not show a folder of this machine: the host runs in a mount namespace of its
# own where the root shows as /home/designer (shown-root.sh), and @ROOT@ is that path; give the
# module files from @ROOT@ (fixture-copy), never from @SRC@, where a picture may show their path.
#   docs/screenshots/scripts/shoot.sh all [BUILD]   takes every script of this folder again.
set -euo pipefail
NAME=${1:?usage: shoot.sh NAME|all [BUILD]}
HERE=$(cd "$(dirname "$0")" && pwd)
if [ "$NAME" = all ]; then
  failed=0
  for s in "$HERE"/*.txt; do
    "$0" "$(basename "$s" .txt)" ${2:+"$2"} || failed=1
  done
  exit $failed
fi
SRC=$(cd "$HERE/../../.." && pwd)
BIN=$(cd "${2:-$SRC/build}" && pwd)/bin
SCRIPT=$HERE/$NAME.txt
[ -f "$SCRIPT" ] || { echo "shoot.sh: no script $SCRIPT" >&2; exit 2; }
T=$(mktemp -d "/tmp/shot-$NAME-XXXX")
export VELMORA_ROOT=$T/home HOME=$T/user-home XDG_DATA_HOME=$T/home/.local/share \
  XDG_CONFIG_HOME=$T/home/.config XDG_STATE_HOME=$T/home/.local/state XDG_CACHE_HOME=$T/home/.cache
unset VELMORA_PORTAL_STORE
mkdir -p "$VELMORA_ROOT" "$HOME" "$T/Options" "$T/s3store"

STORE=$(sed -n 's/^#% store //p' "$SCRIPT")
SAMPLES=$(grep -c '^#% run-samples$' "$SCRIPT" || true)
S3=$(grep -c '^#% s3$' "$SCRIPT" || true)
sed -n 's/^#% ini //p' "$SCRIPT" | sed 's/$/\r/' > "$T/Options/Velmora.ini"
sed -n 's/^#% fixture-copy //p' "$SCRIPT" | while read -r d; do
  cp -r "$SRC/tests/fixtures/$d" "$T/$d"
  find "$T/$d" -type f -exec touch -d '2023-06-01 00:00:00 UTC' {} +
done
DB=$T/portal.db
PRE=""
if [ -n "$STORE" ]; then
  "$BIN/velmora-portal" --store "$DB" create > /dev/null
  "$BIN/velmora-portal" --store "$DB" load "$SRC/tests/fixtures/stores/$STORE.xml" > /dev/null
  PRE="portal-store \"$DB\""
elif [ "$SAMPLES" != 0 ]; then
  "$BIN/velmora-portal" --store "$DB" create > /dev/null
  "$SRC/tools/run-samples/load.sh" records "$BIN" "$DB"
  PRE="portal-store \"$DB\""
fi
if [ "$S3" != 0 ]; then
  # The test keys of tools/s3server; the server lives as long as this run.
  AK=AKIDVELMORATEST00001; SK=Vm9yYWxlc3Rlc3RTZWNyZXQva2V5K2Zvcit0ZXN0
  VELMORA_S3SERVER_KEYS=$AK:$SK node "$SRC/tools/s3server/server.js" --port 0 --directory "$T/s3store" \
    --log "$T/s3.log" --page-size 1000 --bucket velmora-test > "$T/s3.out" 2>&1 &
  S3PID=$!
  trap 'kill $S3PID 2>/dev/null' EXIT
  for _ in $(seq 50); do grep -q "listening on" "$T/s3.out" && break; sleep 0.2; done
  URL=$(grep -o 'http://127.0.0.1:[0-9]*' "$T/s3.out" | head -1)
  printf 'AccessKeyId=%s\nSecretKey=%s\n' $AK $SK > "$T/keys"
  chmod 600 "$T/keys"
  if [ "$SAMPLES" != 0 ]; then
    "$BIN/velmora-portal" --store "$DB" --keys-file "$T/keys" set-storage "Local Workspace" "Local S3" velmora-test local-workspace > /dev/null
    "$SRC/tools/run-samples/load.sh" files "$BIN" "$URL" velmora-test local-workspace "$T/keys"
  fi
  for ws in "$SRC/tests/fixtures/stores/$STORE"/*/; do
    [ -n "$STORE" ] && [ -d "$ws" ] || continue
    g=$(basename "$ws")
    "$BIN/velmora-portal" --store "$DB" --keys-file "$T/keys" set-storage "$g" "Fixture S3" velmora-test "$g" > /dev/null
    (cd "$ws" && find . -type f | sed 's|^\./||') | while read -r k; do
      "$BIN/velmora-s3" --endpoint "$URL" --bucket velmora-test --prefix "$g" --keys-file "$T/keys" put "$ws$k" "$k" > /dev/null
    done
  done
  S='"Software\\Korvex2004\\Velmora\\AmazonS3"'
  PRE="registry $S RestEndpoint \"$URL\"
registry $S SoapEndpoint \"$URL/soap\"
$PRE"
fi
SHOWN=/home/designer
{ printf '%s\n' "$PRE"; sed "s|@ROOT@|$SHOWN|g; s|@SRC@|$SRC|g; s|@SHOTS@|$SRC/docs/screenshots|g" "$SCRIPT"; } > "$T/script.txt"
# Without root the namespace needs a user namespace, where the run is root of its own.
UNSHARE=(unshare --mount)
[ "$(id -u)" = 0 ] || UNSHARE=(unshare --map-root-user --mount)
status=0
# -noreset: a server that resets as the host leaves signals xvfb-run again during its clean-up,
# which can then end without stopping the server.
timeout 300 "${UNSHARE[@]}" "$HERE/shown-root.sh" "$T" "$SHOWN" "$SRC" "$(dirname "$BIN")" -- env DBUS_SESSION_BUS_ADDRESS="unix:path=$T/no-session-bus" \
  xvfb-run -a -s "-screen 0 1024x768x24 -fbdir $T -noreset" \
  "$BIN/velmora-host" --script "$T/script.txt" --options-folder "$T/Options" --capture "$T/end.png" \
  --xwd "$T/Xvfb_screen0" --real-screen > "$T/host.log" 2> "$T/host.err" || status=$?
grep '^capture ' "$T/host.log" || true
cat "$T/host.err" >&2
echo "shoot.sh: $NAME exits $status (log: $T/host.log)"
exit $status
