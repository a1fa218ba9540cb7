#!/usr/bin/env bash
# What make's recipes start, they start through this, with exec (so that it is make's own child):
#
#   tools/make-tied.sh BUILD-FOLDER PROGRAM [ARGUMENT...]
#
# PROGRAM runs under `velmora-tied --relay` tied to make: a make that ends, however it ends (a KILL
# included), ends PROGRAM with TERM, and nothing PROGRAM or what it started writes reaches the
# terminal (or any output) once make has gone (the shell has its prompt back then). The relay also
# says, once, a write on those outputs that failed (`make run: cannot write on standard output: no
# one reads it`), in the words of the make that was typed (VELMORA_TIED_AS, from the Makefile). The
# tie is compiled here by the C compiler alone, into BUILD-FOLDER/make-tied, since it ties the set-up
# and the build as well, before anything is built. A machine without a C compiler, or with one that
# cannot build it (no C library headers: the set-up installs what is missing), runs the steps
# untied, and the first step of a make that finds so says it.
set -eu
# Started with standard input, output or error closed (make's were: `make run >&-`), a step would
# take the first file it opens for that number and write there what it meant for the terminal (ninja
# wrote its progress into its own log, build/.ninja_log): a closed one reads or writes nothing
# instead, for every step, tied or not.
[ -e /dev/fd/0 ] || exec 0</dev/null
[ -e /dev/fd/1 ] || exec 1>/dev/null
[ -e /dev/fd/2 ] || exec 2>/dev/null
make_pid=$PPID
build=$1
shift
said=${VELMORA_TIED_AS:-make}
source=$(cd "$(dirname "$0")" && pwd)/velmora-tied/main.c
tie=$build/make-tied/velmora-tied
compiler=${CC:-cc}
if { [ ! -x "$tie" ] || [ "$source" -nt "$tie" ]; } && command -v "$compiler" >/dev/null 2>&1; then
    # Made under a name of its own and moved into place: a second make beside this one never runs a
    # half-written tie.
    if ! why=$({ mkdir -p "$build/make-tied" && "$compiler" -O2 -o "$tie.$$" "$source" && mv -f "$tie.$$" "$tie"; } 2>&1 </dev/null); then
        rm -f "$tie.$$" 2>/dev/null || true
        # Said by the first step of this make alone (the steps after try again, quietly: the set-up
        # may have installed what was missing). A make is known by its pid and start time.
        { read -r stat </proc/"$make_pid"/stat; } 2>/dev/null || stat=
        stat=${stat##*) }
        read -ra fields <<<"$stat"
        this_make="$make_pid ${fields[19]:-}"
        mark=$build/make-tied/unbuilt
        told=
        { read -r told <"$mark"; } 2>/dev/null || true
        if [ "$told" != "$this_make" ]; then
            { printf '%s\n' "$this_make" >"$mark"; } 2>/dev/null || true
            why=$(printf '%s\n' "$why" | grep -m 1 -i 'error' || printf '%s\n' "$why" | head -n 1)
            [ -x "$tie" ] && then_what="the steps run with the tie built before" || then_what="the steps run untied (a KILL of make leaves them running)"
            printf '%s: cannot build the tie to make with %s (%s); %s\n' "$said" "$compiler" "$why" "$then_what" >&2 || true
        fi
    fi
fi
[ -x "$tie" ] || exec "$@"
exec "$tie" --relay --as "$said" "$make_pid" "$@"
