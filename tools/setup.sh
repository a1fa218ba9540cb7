#!/usr/bin/env bash
# Installs what the build, the tests and the local run need, skipping what is present.
set -euo pipefail

packages=(
  g++ clang libclang-rt-14-dev cmake ninja-build ccache pkg-config make
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpixman-1-dev libsdl2-dev xvfb xauth
  libsqlite3-dev libcurl4-openssl-dev curl s3cmd libssl-dev libexpat1-dev zlib1g-dev
  libjpeg-dev libpng-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei
)

# One query for all of them: a second `make run` spends its time starting things, not here.
missing=()
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | awk '/ ok installed$/ { print $1 }')
for p in "${packages[@]}"; do
  grep -qx -- "$p" <<<"$installed" || missing+=("$p")
done
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages pinned by lock files (tools/*/package-lock.json), installed again only when the
# lock's content changed (a checkout's new file times alone do not count).
for lock in tools/*/package-lock.json; do
  [ -e "$lock" ] || continue
  dir=$(dirname "$lock")
  stamp="$dir/node_modules/.velmora-lock.sha256"
  sum=$(sha256sum "$lock" | cut -d' ' -f1)
  if [ ! -d "$dir/node_modules" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$sum" ]; then
    echo "setup: npm ci in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    echo "$sum" >"$stamp"
  fi
done
