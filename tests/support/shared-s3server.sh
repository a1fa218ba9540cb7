#!/bin/sh
# Starts and stops the S3 server of tools/s3server that the tests of one CTest run share (the
# suites of VELMORA_TESTS_SHARING_S3SERVER): one start of node for the run instead of one per test,
# which on a busy machine outlasted a test's patience. Each test makes a bucket of its own there
# (tests/support/S3TestServer.cpp). FOLDER holds:
#   port          the port it listens on, on 127.0.0.1; written once it listens
#   store/        its data, a bucket per test
#   requests.log  its request log
#   server.out    what the server and its keeper said
#   keeper.pid    the keeper: a shell of its own session that started the server and ends it
# The keeper ends the server when told to (stop), or when the run that started it has ended
# without telling it (ctest stopped by Ctrl+C): the server never outlives the run. A start first
# ends a server that an earlier run of FOLDER left.
#   shared-s3server.sh start FOLDER   (the run is this script's parent; keys in VELMORA_S3SERVER_KEYS)
#   shared-s3server.sh stop FOLDER
set -u
here=$(cd "$(dirname "$0")" && pwd)
script="$here/shared-s3server.sh"
server="$here/../../tools/s3server/server.js"
# How long a start may take on a busy machine (a start alone takes seconds).
start_limit=120

if [ $# -lt 2 ]; then
  echo "usage: shared-s3server.sh start|stop FOLDER" >&2
  exit 2
fi
command=$1
folder=$2

# The keeper of FOLDER that still runs: the process keeper.pid names, when it is this script keeping FOLDER.
running_keeper() {
  pid=$(cat "$folder/keeper.pid" 2>/dev/null) || return 1
  case $pid in '' | *[!0-9]*) return 1 ;; esac
  arguments=$(tr '\0' '\n' 2>/dev/null <"/proc/$pid/cmdline") || return 1
  printf '%s\n' "$arguments" | grep -qxF keep || return 1
  printf '%s\n' "$arguments" | grep -qxF "$folder" || return 1
  echo "$pid"
}

# Ends FOLDER's keeper, and with it the server; waits for its end.
stop_keeper() {
  pid=$(running_keeper) || return 0
  kill -TERM "$pid" 2>/dev/null
  if ! timeout "$start_limit" tail --pid="$pid" -s 0.1 -f /dev/null; then
    echo "shared-s3server.sh: the keeper $pid of $folder did not end; killing it" >&2
    kill -KILL "$pid" 2>/dev/null
  fi
  rm -f "$folder/keeper.pid"
}

case $command in
  start)
    if [ -z "${VELMORA_S3SERVER_KEYS:-}" ]; then
      echo "shared-s3server.sh: VELMORA_S3SERVER_KEYS gives no keys" >&2
      exit 2
    fi
    mkdir -p "$folder" || exit 1
    stop_keeper
    rm -rf "$folder/store" "$folder/requests.log" "$folder/port" "$folder/ready" "$folder/server.out"
    mkfifo "$folder/ready" || exit 1
    # Its own session: a Ctrl+C at the terminal reaches ctest, not the keeper; CTest waits for
    # nothing of it (its output goes to server.out).
    setsid sh "$script" keep "$folder" "$PPID" </dev/null >"$folder/server.out" 2>&1 &
    line=$(timeout "$start_limit" head -n 1 "$folder/ready")
    case $line in
      "listening on http://127.0.0.1:"*)
        printf '%s\n' "${line##*:}" >"$folder/port.new" && mv "$folder/port.new" "$folder/port"
        echo "shared S3 server on port ${line##*:}, in $folder"
        ;;
      *)
        echo "shared-s3server.sh: the server did not start within ${start_limit} s:" >&2
        cat "$folder/server.out" >&2
        stop_keeper
        exit 1
        ;;
    esac
    ;;
  stop)
    stop_keeper
    rm -rf "$folder/store" "$folder/requests.log" "$folder/port" "$folder/ready"
    ;;
  keep)
    # (internal) keep FOLDER RUN: runs the server until told to end or until process RUN ends.
    run=$3
    echo $$ >"$folder/keeper.pid"
    node "$server" --port 0 --directory "$folder/store" --log "$folder/requests.log" >"$folder/ready" &
    node=$!
    tail --pid="$run" -s 0.5 -f /dev/null &
    watch=$!
    trap 'kill "$watch" 2>/dev/null' TERM INT HUP
    wait "$watch"
    kill "$watch" 2>/dev/null
    kill -TERM "$node" 2>/dev/null
    wait "$node"
    ;;
  *)
    echo "usage: shared-s3server.sh start|stop FOLDER" >&2
    exit 2
    ;;
esac
