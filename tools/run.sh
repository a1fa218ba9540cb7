#!/usr/bin/env bash
# Starts the host stand-in with the module on its embedded defaults.
set -euo pipefail
build=${1:-build}
host="$build/bin/velmora-host"
portal="$build/bin/velmora-portal"
# The portal's store, seeded, for the host to open.
if [ -x "$portal" ]; then
  store=$("$portal" path)
  [ -e "$store" ] || "$portal" create
fi
if [ -x "$host" ]; then
  if [ -z "${DISPLAY:-}" ] && ! "$host" --help 2>/dev/null | grep -q -- '--window'; then
    exec "$host" --headless
  fi
  exec "$host"
fi
echo "Built (no host stand-in yet):"
ls -1 "$build/bin"
