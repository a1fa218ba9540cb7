#!/usr/bin/env bash
# Installs what the build, the tests and the local run need, skipping what is present.
set -euo pipefail
# Started with standard input, output or error closed, the pipes made below would take those
# numbers: a closed one reads or writes nothing instead.
[ -e /dev/fd/0 ] || exec 0</dev/null
[ -e /dev/fd/1 ] || exec 1>/dev/null
[ -e /dev/fd/2 ] || exec 2>/dev/null

# (libc6-dev: the C library's headers; a C compiler without them cannot build the tie make's steps
# run through, tools/make-tied.sh, and they run untied until it is installed here.)
packages=(
  g++ libc6-dev clang libclang-rt-14-dev cmake ninja-build ccache pkg-config make
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpixman-1-dev libsdl2-dev xvfb xauth libxtst6
  libsqlite3-dev libcurl4-openssl-dev curl s3cmd python3-boto3 bindfs libssl-dev libexpat1-dev zlib1g-dev
  libjpeg-dev libpng-dev libgif-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2 fonts-wqy-microhei fonts-wine
  libpoppler-glib-dev
)

# One query for all of them: a second `make run` spends its time starting things, not here.
# The check spawns nothing per package: on a busy machine each program started costs a tenth of
# a second.
missing=()
declare -A installed=()
while read -r name status; do
  [[ $status == *" ok installed" ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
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
# lock's content changed (a checkout's new file times alone do not count). npm's notice of a newer
# npm stays out of the run's head, for these calls only: the user's npm settings are not touched.
for lock in tools/*/package-lock.json; do
  [ -e "$lock" ] || continue
  dir=${lock%/*}
  stamp="$dir/node_modules/.velmora-lock.sha256"
  read -r sum _ < <(sha256sum "$lock")
  stamped=
  [ -r "$stamp" ] && read -r stamped <"$stamp" || true
  if [ ! -d "$dir/node_modules" ] || [ "$stamped" != "$sum" ]; then
    echo "setup: npm ci in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund --no-update-notifier --loglevel=error)
    echo "$sum" >"$stamp"
  fi
done
