#!/bin/sh
# Runs a test program (and CTest's listing of its tests) with a home of its own under ROOT: the
# special folders, registry hives and stores under ROOT/home (VELMORA_ROOT and the XDG folders),
# and HOME itself at ROOT/user-home, which the home guard of tests/support watches. So no test
# writes into the home folder of the person running them. CTest runs the tests of one program side
# by side, each with a filter naming it: each such run gets a home of its own under ROOT/homes, so
# no test sees another's registry hives or options while both run.
#   test-home.sh ROOT PROGRAM [ARGUMENTS...]
root=$1
shift
mkdir -p "$root"
export VELMORA_TEST_ROOT="$root"
home="$root"
for arg in "$@"; do
  case $arg in
    --gtest_filter=*) home="$root/homes/$(printf '%s' "$arg" | cksum | tr ' ' '-')" ;;
  esac
done
export VELMORA_ROOT="$home/home"
export HOME="$home/user-home"
export XDG_DATA_HOME="$home/home/.local/share"
export XDG_CONFIG_HOME="$home/home/.config"
export XDG_STATE_HOME="$home/home/.local/state"
export XDG_CACHE_HOME="$home/home/.cache"
unset VELMORA_PORTAL_STORE
exec "$@"
