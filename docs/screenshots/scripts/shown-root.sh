#!/bin/bash
# Runs a command in a mount namespace of its own where ROOT also shows as SHOWN (a folder under
# /home), so that pictures of the run show no folder of this machine:
#   shown-root.sh ROOT SHOWN KEEP... -- COMMAND...
# /home becomes an empty tmpfs there; each KEEP folder that lies under /home (a source tree or
# build folder in the developer's home) is bound back at its own path. The mounts are private
# to the namespace (unshare's default propagation), so the machine never sees them. shoot.sh
# runs it through `unshare --mount` (with --map-root-user when not root).
set -euo pipefail
ROOT=$1 SHOWN=$2
shift 2
KEEP=()
while [ "$1" != -- ]; do KEEP+=("$1"); shift; done
shift
HOMES=$ROOT/.homes
mkdir -p "$HOMES"
mount --bind /home "$HOMES"
mount -t tmpfs tmpfs /home
for k in "${KEEP[@]}"; do
  case "$k" in
    /home/*) mkdir -p "$k"; mount --bind "$HOMES/${k#/home/}" "$k" ;;
  esac
done
mkdir -p "$SHOWN"
mount --bind "$ROOT" "$SHOWN"
exec "$@"
