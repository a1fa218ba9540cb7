#!/usr/bin/env bash
# Starts the host stand-in with the module on its embedded defaults.
set -euo pipefail
build=${1:-build}
host="$build/bin/velmora-host"
if [ -x "$host" ]; then
  if [ -z "${DISPLAY:-}" ] && ! "$host" --help 2>/dev/null | grep -q -- '--window'; then
    exec "$host" --headless
  fi
  exec "$host"
fi
echo "Built (no host stand-in yet):"
ls -1 "$build/bin"
