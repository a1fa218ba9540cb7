#!/usr/bin/env bash
# Installs what the build, the tests and the local run need, skipping what is present.
set -euo pipefail

packages=(
  g++ clang libclang-rt-14-dev cmake ninja-build ccache pkg-config make
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpixman-1-dev libsdl2-dev xvfb xauth
  libsqlite3-dev libcurl4-openssl-dev curl libssl-dev libexpat1-dev zlib1g-dev
  libjpeg-dev libpng-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages pinned by lock files (tools/*/package-lock.json).
for lock in tools/*/package-lock.json; do
  [ -e "$lock" ] || continue
  dir=$(dirname "$lock")
  if [ ! -d "$dir/node_modules" ] || [ "$lock" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "setup: npm ci in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
