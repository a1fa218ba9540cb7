#!/usr/bin/env bash
# What make's recipes start, they start through this, with exec (so that it is make's own child):
#
#   tools/make-tied.sh BUILD-FOLDER PROGRAM [ARGUMENT...]
#
# PROGRAM runs under `velmora-tied --relay` tied to make: a make that ends, however it ends (a KILL
# included), ends PROGRAM with TERM, and nothing PROGRAM or what it started prints reaches the
# terminal once make has gone (the shell has its prompt back then). The tie is compiled here by the
# C compiler alone, into BUILD-FOLDER/make-tied, since it ties the set-up and the build as well,
# before anything is built; the first set-up on a machine without a C compiler (it installs one)
# runs untied.
set -eu
make_pid=$PPID
build=$1
shift
source=$(cd "$(dirname "$0")" && pwd)/velmora-tied/main.c
tie=$build/make-tied/velmora-tied
compiler=${CC:-cc}
if { [ ! -x "$tie" ] || [ "$source" -nt "$tie" ]; } && command -v "$compiler" >/dev/null 2>&1; then
    mkdir -p "$build/make-tied"
    # Made under a name of its own and moved into place: a second make beside this one never runs a
    # half-written tie.
    "$compiler" -O2 -o "$tie.$$" "$source"
    mv -f "$tie.$$" "$tie"
fi
[ -x "$tie" ] || exec "$@"
exec "$tie" --relay "$make_pid" "$@"
