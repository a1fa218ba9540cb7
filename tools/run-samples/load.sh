#!/usr/bin/env bash
# The samples a new `make run` store gets, loaded with the tools the module's stand-ins ship:
#   load.sh records BIN STORE                               the records, with velmora-portal load
#   load.sh files BIN ENDPOINT BUCKET PREFIX KEYS-FILE      their files, with velmora-s3 put
# BIN is the folder of the built programs. The records of documents.xml come first: ditems.xml
# links one of its document revisions. A file is stored under the name of the record it belongs
# to (files/<revision GUID>). Exit code 1 names what could not be loaded.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# How a program that failed with exit status $1 ended, when a signal ended it (one killed, at a
# file's size limit for instance, says nothing itself): " (PROGRAM was killed by SIGNAME)".
killed() {
    if (($1 > 128)); then printf ' (%s was killed by SIG%s)' "$2" "$(kill -l $(($1 - 128)) 2>/dev/null || echo $(($1 - 128)))"; fi
}
what=${1:?usage: load.sh records BIN STORE | files BIN ENDPOINT BUCKET PREFIX KEYS-FILE}
case $what in
records)
    bin=$2 store=$3
    for records in documents.xml ditems.xml; do
        "$bin/velmora-portal" --store "$store" load "$here/$records" >/dev/null ||
            { status=$?; echo "cannot load $here/$records into $store$(killed $status velmora-portal)" >&2; exit 1; }
    done
    ;;
files)
    bin=$2 endpoint=$3 bucket=$4 prefix=$5 keys=$6
    for file in "$here"/files/*; do
        "$bin/velmora-s3" --endpoint "$endpoint" --bucket "$bucket" --prefix "$prefix" --keys-file "$keys" \
            put "$file" "$(basename "$file")" >/dev/null ||
            { status=$?; echo "cannot store the sample file $file$(killed $status velmora-s3)" >&2; exit 1; }
    done
    ;;
*)
    echo "usage: load.sh records BIN STORE | files BIN ENDPOINT BUCKET PREFIX KEYS-FILE" >&2
    exit 2
    ;;
esac
