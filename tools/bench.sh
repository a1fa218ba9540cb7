#!/usr/bin/env bash
# make bench: runs every bench program of the build, each to its end whatever an earlier one
# judged (a target missed under load must not hide the figures of the benches after it), then
# names the programs that missed a target (exit 1) or failed otherwise.
#
#   tools/bench.sh BIN-FOLDER     (runs BIN-FOLDER/bench_*, in name order)
#
# Exit codes: 0 when every program ended well, 1 when one missed or failed or none was found.
set -uo pipefail

bin=${1:-build/bin}
missed=()
ran=0
for program in "$bin"/bench_*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    echo "== $program"
    ran=$((ran + 1))
    "$program"
    code=$?
    if ((code == 1)); then
        missed+=("$(basename "$program") (a target missed)")
    elif ((code > 128)); then
        missed+=("$(basename "$program") (ended by signal $((code - 128)))")
    elif ((code != 0)); then
        missed+=("$(basename "$program") (exit $code)")
    fi
done
if ((ran == 0)); then
    echo "make bench: no bench program in $bin; build them first (make bench does)" >&2
    exit 1
fi
if ((${#missed[@]})); then
    list=$(printf '%s, ' "${missed[@]}")
    echo "make bench: ${#missed[@]} of $ran bench programs missed: ${list%, }" >&2
    exit 1
fi
echo "make bench: all $ran bench programs ended well"
