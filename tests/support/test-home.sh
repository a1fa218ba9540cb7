#!/bin/sh
# Runs a test program (and CTest's listing of its tests) with a home of its own under ROOT: the
# special folders, registry hives and stores under ROOT/home (VELMORA_ROOT and the XDG folders),
# and HOME itself at ROOT/user-home, which the home guard of tests/support watches. So no test
# writes into the home folder of the person running them.
#   test-home.sh ROOT PROGRAM [ARGUMENTS...]
root=$1
shift
mkdir -p "$root"
export VELMORA_TEST_ROOT="$root"
export VELMORA_ROOT="$root/home"
export HOME="$root/user-home"
export XDG_DATA_HOME="$root/home/.local/share"
export XDG_CONFIG_HOME="$root/home/.config"
export XDG_STATE_HOME="$root/home/.local/state"
export XDG_CACHE_HOME="$root/home/.cache"
unset VELMORA_PORTAL_STORE
exec "$@"
