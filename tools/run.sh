#!/usr/bin/env bash
# make run: the host stand-in with the module on its embedded defaults and every stand-in it talks
# to. Starts the local S3 server (tools/s3server) on a free loopback port with a key pair made for
# this user, points the module's S3 endpoints at it, gives the seed workspace "Local Workspace" a
# storage account on a bucket of that server, and runs the host with the panel docked in its main
# window. With a display (and SDL2) the window shows until it is closed. Without one the host runs
# headless: standard input feeds its script once the module has started (at a terminal: type
# commands once it says so; Ctrl+D stops the module, Ctrl+C or Ctrl+\ ends at once; `make run
# </dev/null` starts and stops), and the screen is left as velmora-run.png beside the run's log,
# whose path is printed. The server stops with the host, however the host ends, and whatever this
# script starts ends with it, however it ends (a KILL included); make starts the script tied to
# itself, so that it ends with make. What ends beside the host (the server, a follower of its
# output) is said once.
#
#   tools/run.sh [BUILD-FOLDER]
#
# Settings (environment): VELMORA_ROOT moves every data folder, as it does for the programs;
# VELMORA_S3_PORT the server's port (default 0: a free one); VELMORA_S3_DATA the server's data
# folder; VELMORA_S3_KEYS the keys file; VELMORA_NODE the Node.js program (default node);
# VELMORA_RUN_TRACE=1 shows the host's trace on the terminal too (it always goes to the log).
# Exit codes: the host's (0 a clean run), 1 when something could not be started or standard output
# can no longer be written, 128 + N when ended by signal N (129 HUP, 130 INT, 131 QUIT, 143 TERM; 137
# KILL, as the shell reports it).
set -euo pipefail

# A launcher or a service may start this with standard input, output or error closed: the pipes
# made below would then take those numbers, and what is meant for the terminal would be written
# into them (a reader fed its own errors). A closed one reads or writes nothing, as in the programs.
[ -e /dev/fd/0 ] || exec 0</dev/null
[ -e /dev/fd/1 ] || exec 1>/dev/null
[ -e /dev/fd/2 ] || exec 2>/dev/null

build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
# Where the run's own words for standard error go: the script's standard error, until bash's own
# notices are sent elsewhere (see below).
said_err=2
bin=
# Prints a line on descriptor $1: once the programs are found, by a process tied to this script
# (see tied), so that a line being written when the script is killed is not printed after the
# shell's prompt.
say() {
    local fd=$1
    shift
    if [ -n "$bin" ]; then
        (tied env printf '%s\n' "$*" >&"$fd" 2>/dev/null) || true
    else
        (printf '%s\n' "$*" >&"$fd" 2>/dev/null) || true
    fi
}
# Once the run's log is begun, it says why the run ended as well.
logged=
fail() {
    say "$said_err" "make run: $*"
    if [ -n "$logged" ]; then echo "run: $*" >>"$log" 2>/dev/null || true; fi
    exit 1
}
# What a set-up program that failed (exit status $1) said ($3, its name $2 taken off each line), and
# the signal that ended it, if one did: a program killed (SIGXFSZ, at a file's size limit) says
# nothing itself, or, dying after it printed its success, nothing of its failure.
failed_said() {
    local said
    said=$(printf '%s\n' "$3" | sed "s/^$2: //")
    if (($1 > 128)); then said+="${said:+; }$2 was killed by SIG$(kill -l $(($1 - 128)) 2>/dev/null || echo $(($1 - 128)))"; fi
    printf '%s\n' "$said"
}
for program in velmora-host velmora-tied; do
    [ -x "$build/bin/$program" ] || fail "$build/bin/$program is missing; build first (make build)"
done
# What runs beside this script is started through tied (with `&`, in a command substitution or a
# subshell: the program takes the place of the shell forked for it): the kernel ends it with TERM
# when this script ends, however it ends, a KILL that runs no trap included. The readers of the
# host's output are shells that end once no one writes into their pipes: with the host and this
# script gone.
tied() { exec "$bin/velmora-tied" "$$" "$@"; }
bin=$(cd "$build/bin" && pwd)

# The folders the programs use, by the same rules (absolute XDG variables count; VELMORA_ROOT
# replaces the home and ignores them).
xdg() {
    local value=${!1:-}
    if [ -n "${VELMORA_ROOT:-}" ]; then
        echo "${VELMORA_ROOT%/}/$2"
    elif [ "${value:0:1}" = / ]; then
        echo "$value"
    else
        echo "${HOME%/}/$2"
    fi
}
[ -z "${VELMORA_ROOT:-}" ] || [ "${VELMORA_ROOT:0:1}" = / ] || fail "VELMORA_ROOT must be an absolute path"
data=$(xdg XDG_DATA_HOME .local/share)
state=$(xdg XDG_STATE_HOME .local/state)
s3data=${VELMORA_S3_DATA:-$data/Velmora/S3}
keys=${VELMORA_S3_KEYS:-$data/Velmora/s3-keys}
port=${VELMORA_S3_PORT:-0}
node=${VELMORA_NODE:-node}
bucket=velmora-local
prefix=local-workspace
account="Local S3"
workspace="Local Workspace"
logdir=$state/velmora
log=$logdir/run.log
s3log=$logdir/s3server.log
# What the terminal is to show of the host's output, while the run lasts (see below).
spool=$logdir/run.terminal-out
errors_spool=$logdir/run.terminal-err
host_file=$logdir/run.terminal-host
options=$data/Korvex2004/Options

# ---- What must hold before anything starts ------------------------------------------------------
command -v "$node" >/dev/null 2>&1 ||
    fail "Node.js (\"$node\") is not installed; it runs the local S3 server. Install it (make deps does, or apt-get install nodejs) or set VELMORA_NODE to the node program"
[ -d "$here/s3server/node_modules/s3rver" ] ||
    fail "the local S3 server's packages are missing; run make deps (npm ci in tools/s3server)"
[[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -le 65535 ] || fail "VELMORA_S3_PORT must be a port number (0: a free one), not \"$port\""

mkdir -p "$logdir" 2>/dev/null || fail "cannot make the log folder $logdir"
probe="$s3data/.write-probe-$$"
if ! mkdir -p "$s3data" 2>/dev/null || ! : >"$probe" 2>/dev/null; then
    fail "the S3 data folder $s3data is not writable; make it writable for $(id -un) or set VELMORA_S3_DATA to another folder"
fi
rm -f "$probe"

# The key pair: made once for this user, in a file only the user can read. Made aside, under a name
# of this run's own, and moved in without replacing anything: of two runs started together on one
# root, each makes a pair, and the one that comes second keeps the pair the first put in place (its
# server may have read it already).
if [ ! -e "$keys" ] && [ ! -L "$keys" ]; then
    mkdir -p "$(dirname "$keys")" 2>/dev/null || fail "cannot make the folder of the keys file $keys"
    (
        umask 077
        # (tr ends by SIGPIPE once head has its characters.)
        set +o pipefail
        made=$(mktemp "$keys.XXXXXX") || exit 1
        trap 'rm -f -- "$made"' EXIT
        id=$(LC_ALL=C tr -dc 'A-Z0-9' </dev/urandom | head -c 20)
        secret=$(LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom | head -c 40)
        [ ${#id} = 20 ] && [ ${#secret} = 40 ] && printf 'AccessKeyId=%s\nSecretKey=%s\n' "$id" "$secret" >"$made" &&
            mv -n -T -- "$made" "$keys"
    ) 2>/dev/null || fail "cannot write the keys file $keys"
fi
[ -f "$keys" ] || fail "the keys file $keys is not a regular file; remove it (a new key pair is made) or set VELMORA_S3_KEYS"
mode=$(stat -c %a "$keys")
owner=$(stat -c %u "$keys")
[ "$owner" = "$(id -u)" ] || fail "the keys file $keys belongs to someone else; remove it (a new key pair is made)"
(((8#$mode & 8#400) != 0)) && [ -r "$keys" ] ||
    fail "the keys file $keys is not readable (mode $mode); chmod 600 $keys"
(((8#$mode & 8#077) == 0)) ||
    fail "the keys file $keys may be read by others (mode $mode); chmod 600 $keys"

# ---- The server, stopped whenever this script ends ----------------------------------------------
# True once the process PID has ended: gone, or ended and not yet reaped. The run is ended by
# watching for this, not by `wait`: in a trap that interrupted a `wait -n`, bash may have reaped a
# child and lost its status, and a `wait` for it would then wait for good.
has_ended() {
    local stat
    { read -r stat </proc/"$1"/stat; } 2>/dev/null || return 0
    stat=${stat##*) }
    [ "${stat%% *}" = Z ]
}
await() {
    local pid
    for pid; do
        while ! has_ended "$pid"; do sleep 0.05; done
    done
}
server_pid=
stop_server() {
    if [ -n "$server_pid" ]; then
        kill -TERM "$server_pid" 2>/dev/null || true
        await "$server_pid"
    fi
    server_pid=
}
# A new store not yet moved into place is removed with it (see below), with its private folder and
# the files SQLite keeps beside it there (a write cut short leaves its journal), as are new options
# not yet in place and a file for the server's output that still has its name.
making=
making_folder=
making_lock=
ini_new=
out_named=
discard_new_store() {
    if [ -n "$making_folder" ]; then rm -rf -- "$making_folder" 2>/dev/null || true; fi
    if [ -n "$making_lock" ]; then exec {making_lock}<&-; fi
    making_lock=
    if [ -n "$ini_new" ]; then rm -f "$ini_new" 2>/dev/null || true; fi
    if [ -n "$out_named" ]; then rm -f "$out_named" 2>/dev/null || true; fi
    out_named=
    making=
    making_folder=
    ini_new=
}
# The host and what carries its output (see below), ended with the run however it ends.
host_pid=
readers=
followers=
stop_host() {
    if [ -n "$host_pid" ]; then
        kill -TERM "$host_pid" 2>/dev/null || true
        # A host that does not end within 5 seconds is ended at once.
        for _ in $(seq 50); do
            has_ended "$host_pid" && break
            sleep 0.1
        done
        kill -KILL "$host_pid" 2>/dev/null || true
        await "$host_pid"
    fi
    host_pid=
    # The readers end once no one holds their pipes; they write files alone, and soon have
    # written what the host left in them.
    exec 4>&- 5>&-
    await $readers
    readers=
}
# What the terminal had not shown yet is dropped: the run was told to end.
stop_followers() {
    if [ -n "$followers" ]; then
        kill -TERM $followers 2>/dev/null || true
        await $followers
    fi
    followers=
}
# The keeper of Ctrl+C (see below), ended with the run.
keeper=
stop_keeper() {
    if [ -n "$keeper" ]; then
        kill -TERM "$keeper" 2>/dev/null || true
        await "$keeper"
    fi
    keeper=
}
# The followers first: nothing shows once the run was told to end, which whoever started it may
# have seen already (a make killed under the run gives the terminal back to its shell at once).
finishing=
finish() {
    finishing=1
    stop_followers
    stop_host
    stop_server
    stop_keeper
    discard_new_store
}
trap finish EXIT
trap 'finish; exit 129' HUP
trap 'finish; exit 130' INT
trap 'finish; exit 131' QUIT
trap 'finish; exit 143' TERM
# Ctrl+C reaches every process of the run at once. Bash drops its own INT when it comes while bash
# waits for a command that then ends by itself rather than by the INT (one that had just ended
# unreaped, as often as one that took the key): it holds that the command dealt with the key, and
# the INT trap never runs. What the run started in the background takes no Ctrl+C, so the run
# would wait for good. A keeper of its own, a shell that waits on nothing but the key, passes every
# Ctrl+C on to the run as USR1, which bash never drops; the run then ends as by its INT, unless it
# is ending already. (Started in the background, it gets INT back at its default to trap it.) The
# run goes on once the keeper says it holds the key: a Ctrl+C that came before ended the keeper at
# INT's default, and the run ends as by it.
trap '[ -n "$finishing" ] || { finish; exit 130; }' USR1
exec {keeper_said}< <(tied env --default-signal=INT bash -c 'trap "kill -USR1 $1 2>/dev/null; exit 0" INT
    echo holds; exec {never}<> <(:); read -r -u "$never"' keeper "$$" </dev/null 2>/dev/null)
keeper=$!
kept=
read -r kept <&"$keeper_said" || true
exec {keeper_said}<&-
if [ "$kept" != holds ]; then
    wait "$keeper" 2>/dev/null && kept=0 || kept=$?
    keeper=
    [ "$kept" != 130 ] || { finish; exit 130; }
    fail "cannot watch for Ctrl+C: env --default-signal (GNU coreutils 8.31 or later) is needed"
fi

# Prints a line on standard output; false when it cannot be written, with the reason in $why (a
# full disk; "no one reads it": a pipe whose reader went away). The program printf, not the shell's
# own: the shell writes a pipe a line at a time, so a reader that takes the first lines and leaves
# (`| head -5`) would end the run at the head's sixth line, before its log is begun; the program
# writes the head in one piece, and the first line that finds the reader gone is in the log.
print_out() {
    { why=$(tied env printf '%s\n' "$1" 2>&1 >&3); } 3>&1 && return
    why=${why##*: }
    why=${why:-no one reads it}
    return 1
}
# Ends the run whose standard output can no longer be written (the reason in $why). Started by
# make, that output passes through make's relay (velmora-tied --relay, our parent, which names
# itself in VELMORA_TIED_RELAY): it has said so already, once for every step, and the run says it in
# its log alone.
output_failed() {
    if [ "${VELMORA_TIED_RELAY:-}" = "$PPID" ]; then
        if [ -n "$logged" ]; then echo "run: cannot write on standard output: $why" >>"$log" 2>/dev/null || true; fi
        exit 1
    fi
    fail "cannot write on standard output: $why"
}
# A line for the log and the terminal. A run whose output can no longer be written ends: no one
# would see what it does.
note() {
    echo "$*" >>"$log"
    print_out "$*" || output_failed
}

# Bash tells on standard error of a job a signal ended ("... Killed ..."), whenever it notices: the
# run says how what it started ended, in its own words, and bash's notices go to the log (nowhere
# until it is begun).
exec {said_err}>&2 2>/dev/null
# The server's output goes into a file of this run's own, which has no name once open (read by
# descriptor, as the spools below): a second run started on the same root has its own, and never
# reads this run's server for its own, nor cuts this one's short.
out_named=$(mktemp "$logdir/.s3server.out.XXXXXX" 2>&1) || {
    why=$out_named
    out_named=
    fail "cannot make a file for the local S3 server's output in $logdir: ${why##*: }"
}
exec {server_out}>"$out_named" {server_read}<"$out_named"
rm -f -- "$out_named"
out_named=
out=/dev/fd/$server_read
tied "$node" "$here/s3server/server.js" --port "$port" --directory "$s3data" --bucket "$bucket" --keys-file "$keys" \
    --log "$s3log" >&"$server_out" 2>&1 </dev/null &
server_pid=$!
exec {server_out}>&-

# ---- The store and the workspace's account, while the server starts -----------------------------
# (The account names the bucket, not the server's address.)
# What the set-up programs say goes through this script, never straight to the terminal: a run
# killed meanwhile leaves the program writing into a pipe nobody reads, and its complaint would
# print after the prompt returned.
set_up_err=$logdir/set-up.err
store=$("$bin/velmora-portal" path 2>"$set_up_err") || { status=$?; fail "$(failed_said $status velmora-portal "$(cat "$set_up_err")")"; }
samples=$here/run-samples
# An empty store file is a store whose making was cut short: it holds nothing, so it is made anew
# with the samples. A write-ahead log with content beside it may hold records, and a link may
# point anywhere: those are left to the store to judge.
if [ -f "$store" ] && [ ! -L "$store" ] && [ ! -s "$store" ] && [ ! -s "$store-wal" ]; then
    rm -f "$store" "$store-wal" "$store-shm" "$store-journal" || fail "cannot remove the empty portal store $store"
fi
# A new store gets the samples of the workspace: document folders and documents, a category of
# design items with a bill of material and a supplier's quote, their files in the bucket, and the
# workspace activated and focused in new options. It is made whole or not at all: under a name of
# its own beside the store, and moved into place only once the files are in the bucket and the
# options are written. A run stopped before (a port taken, Ctrl+C, a file that could not be put)
# leaves no store, and the next run makes it from the start.
target=$store
if [ ! -e "$store" ] && [ ! -L "$store" ]; then
    # What SQLite keeps beside a store, found where none is, would be taken into the new one: it is
    # named with what to do, in the words of every program that makes a store, and left as it is.
    why=$("$bin/velmora-portal" --store "$store" check-new 2>&1 >/dev/null) || { status=$?; fail "$(failed_said $status velmora-portal "$why")"; }
    # Made in a folder of this run's own beside the store (its owner's alone, as the store's folders
    # are): no other run's store, nor anything standing beside the store, is written through. The
    # folder is named as the store's makings are, after this script (".portal.db.run-PID-HOST-…"),
    # and locked by it until the store is in place: a run killed here (a KILL runs no trap) leaves
    # it, and the next run, or the next writer of the store, takes it away as it takes theirs.
    store_folder=$(dirname -- "$store")
    why=$(umask 077 && mkdir -p -- "$store_folder" 2>&1) || fail "cannot make the folder of the portal store $store: ${why##*: }"
    making_folder=$("$bin/velmora-portal" --store "$store" run-folder $$ 2>"$set_up_err") || {
        status=$?
        making_folder=
        fail "cannot make the portal store $store: $(failed_said $status velmora-portal "$(cat "$set_up_err")")"
    }
    exec {making_lock}<"$making_folder"
    flock -n "$making_lock" || fail "cannot make the portal store $store: its folder $making_folder is another's"
    making=$making_folder/$(basename -- "$store")
    target=$making
    "$bin/velmora-portal" --store "$making" create >/dev/null 2>"$set_up_err" || {
        status=$?
        fail "cannot make the portal store $making: $(failed_said $status velmora-portal "$(cat "$set_up_err")")"
    }
    why=$("$samples/load.sh" records "$bin" "$making" 2>&1) || fail "$why"
fi
portal_err=$logdir/portal.err
storage=$("$bin/velmora-portal" --store "$target" --keys-file "$keys" set-storage "$workspace" "$account" "$bucket" "$prefix" 2>"$portal_err") &&
    status=0 || status=$?
if ((status != 0)); then
    why=$(failed_said $status velmora-portal "$(cat "$portal_err")")
    # Nothing of a store that cannot be read is touched here: the person decides what becomes of it.
    if [ "$target" = "$store" ]; then
        case $why in
        *"The portal store \"$store\""* | "the store: "*)
            fail "the portal store $store cannot be used: $why
make run: move it aside, with $store-wal and $store-shm when they are there (for example mv \"$store\" \"$store.damaged\"); the next make run makes a fresh store" ;;
        esac
    fi
    fail "cannot give \"$workspace\" its storage account in $target: $why"
fi

# A data folder serves one server: a second run on one root finds the first run's server holding
# it. Says what a person who typed `make run` can do: work beside that run with a second host on its
# server (the run's own set-up script names the server), or give this run a root of its own.
folder_in_use() {
    local holder=${1#*" is in use by "} port= script=$logdir/run-script.txt second=
    holder=${holder%%;*}
    local words="the S3 data folder $s3data is in use by $holder; a data folder serves one server at a time"
    # (A data folder set by hand stays where it is whatever the root.)
    local own="VELMORA_ROOT=/another/folder make run"
    if [ -n "${VELMORA_S3_DATA:-}" ]; then own="VELMORA_S3_DATA=/another/folder make run"; fi
    if [[ $holder =~ " on port "([0-9]+)$ ]]; then port=${BASH_REMATCH[1]}; fi
    if [ -n "$port" ] && grep -qF "\"http://127.0.0.1:$port\"" "$script" 2>/dev/null; then
        second="--script $script"
        if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then second="--headless $second --script - --interactive"; fi
        words+=", and another make run started it. To work beside that run, start a second host on its server, in another terminal: ${VELMORA_ROOT:+VELMORA_ROOT=$VELMORA_ROOT }$bin/velmora-host $second (see \"A second host beside a run\" in docs/running.md); for a run of its own, give it another folder: $own"
    elif [[ $holder =~ "process id "([0-9]+) ]] && grep -qzxF -- "$s3log" "/proc/${BASH_REMATCH[1]}/cmdline" 2>/dev/null; then
        # A run's server (it logs into this root's request log) whose run has not yet written the
        # set-up a second host starts on: a run started at the same time, still setting up.
        words+=", and another make run started it, which is still setting up: once it says it takes commands, make run again to be told how to work beside it; for a run of its own, give it another folder: $own"
    else
        words+=": stop that server, or give this run another folder: $own"
    fi
    printf '%s\n' "$words"
}
# What the server said, its first lines (its output has no name to point at).
server_said() {
    local said
    said=$(grep -v -m 5 '^[[:space:]]*$' "$out" 2>/dev/null)
    printf '%s\n' "${said:-nothing}"
}
# The server's first line names its address; a line not yet ended is not read.
endpoint=
for _ in $(seq 200); do
    while IFS= read -r line; do
        if [[ $line == "listening on http:"* ]]; then endpoint=${line#listening on }; fi
    done <"$out"
    [ -z "$endpoint" ] || break
    if ! kill -0 "$server_pid" 2>/dev/null; then
        wait "$server_pid" 2>/dev/null && status=0 || status=$?
        server_pid=
        why=$(sed -n 's/^s3server: //p' "$out" | head -3)
        case $why in
        *"is taken"* | *"may not be used"*) why="port $port on 127.0.0.1 is taken or not allowed; set VELMORA_S3_PORT to another port, or 0 for a free one" ;;
        *" is in use by "*) why=$(folder_in_use "$why") ;;
        "") why="it said: $(server_said)"
            if ((status > 128)); then why="it was killed by SIG$(kill -l $((status - 128)) 2>/dev/null || echo $((status - 128))); $why"; fi ;;
        esac
        fail "the local S3 server did not start: $why"
    fi
    sleep 0.05
done
[ -n "$endpoint" ] || fail "the local S3 server did not answer within 10 seconds (it said: $(server_said))"
if [ -n "$making" ]; then
    why=$("$samples/load.sh" files "$bin" "$endpoint" "$bucket" "$prefix" "$keys" 2>&1) || fail "$why"
    ini=$options/Velmora.ini
    if [ ! -e "$ini" ] && [ ! -L "$ini" ]; then
        why=$(mkdir -p "$options" 2>&1) || fail "cannot make the options folder $options: ${why##*: }"
        # Written into a file of a name no one could know beforehand, made by this run alone:
        # whatever stands beside the options (a link, a FIFO) is never written through.
        ini_new=$(mktemp "$ini.XXXXXX" 2>&1) || {
            why=$ini_new
            ini_new=
            fail "cannot write the options $ini: ${why##*: }"
        }
        why=$({ printf '[ActivatedWorkspaces]\r\nWorkspaceGUIDs=%s\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=%s\r\n' \
            5EED0800-0000-4000-8000-000000000001 5EED0800-0000-4000-8000-000000000001 >"$ini_new"; } 2>&1) &&
            why=$(mv -T "$ini_new" "$ini" 2>&1) || fail "cannot write the options $ini: ${why##*: }"
        ini_new=
    fi
    # Moved without replacing anything: a store another program made meanwhile stays as it is, and
    # this run's goes with its folder.
    mv -n -T -- "$making" "$store" 2>/dev/null || true
    [ ! -e "$making" ] || fail "a portal store came to $store while this run made its own: it is left as it is; make run again to use it"
    [ -e "$store" ] || fail "cannot move the new portal store $making to $store"
    rm -rf -- "$making_folder" 2>/dev/null || true
    exec {making_lock}<&-
    making=
    making_folder=
    making_lock=
fi

# ---- The head -----------------------------------------------------------------------------------
env_prefix=
[ -z "${VELMORA_ROOT:-}" ] || env_prefix="VELMORA_ROOT=$VELMORA_ROOT "
s3_args="--endpoint $endpoint --bucket $bucket --prefix $prefix --keys-file $keys"
head="Velmora: the host stand-in with the module, the portal store and a local S3 server
  store     $store
  options   $options
  S3 data   $s3data (bucket $bucket, keys in $keys)
  log       $log (every line of the host; S3 requests: $s3log)
Try, in another terminal while this runs:
  ${env_prefix}$bin/velmora-portal list
  ${env_prefix}$bin/velmora-s3 $s3_args list
  $bin/velmora-host --help"
if [ -t 0 ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    head+="
Type host script commands (launch NAME, call METHOD, pump, ...; help lists them) once it says it takes them; Ctrl+D stops the module, Ctrl+C or Ctrl+\\ ends at once."
fi
# Output that cannot be written (a full disk, a reader gone) ends the run before it starts, with
# the last run's log as it was.
print_out "$head" || output_failed
why=$({ : >"$log"; } 2>&1) || fail "cannot write the log $log: ${why##*: }"
logged=1
exec 2>>"$log"
note "run: S3 server $endpoint (pid $server_pid), bucket $bucket, data $s3data"
note "run: $storage"

# ---- The host -----------------------------------------------------------------------------------
# The module's S3 settings key under the preference key, backslashes doubled inside the quotes.
settings='Software\\Korvex2004\\Velmora\\AmazonS3'
# The set-up ends with a mark (logged as "$ready"); what the host logs after it answers the lines
# typed. Headless, the host turns to standard input there, and the terminal is told so, once
# ("$ready_line").
ready="echo run: set up"
ready_line="run: set up; the host takes commands now"
host_script() {
    # Headless, the host's clock starts at a fixed date, and the server refuses requests dated far
    # from its own time: the run works on the real date, as in the window (and the host takes it
    # again before each line of standard input, however long it came after the last).
    printf 'clock-date real\n'
    printf 'registry "%s" RestEndpoint "%s"\n' "$settings" "$endpoint"
    printf 'registry "%s" SoapEndpoint "%s/soap"\n' "$settings" "$endpoint"
    printf 'start\npump\necho "%s"\n' "${ready#echo }"
}
# Every line of the host goes to the log. The terminal shows its errors (standard error) and the
# log's warnings, and, once set up, what typed lines answer: the host's trace of what the module
# asks of it (client calls, callbacks, previews, the PCB editor, options, ...) stays in the log,
# since it runs to hundreds of lines a minute. VELMORA_RUN_TRACE=1 shows every line as well.
trace=
[ "${VELMORA_RUN_TRACE:-0}" = 0 ] || trace=1
# (Script errors and the host's own failures come on standard error.)
warning='^(error-info source=|host option |options failure: |portal sign-in|dialog |supplier reply dropped|process results do not fit)|^client [^ ]+ fails '
traced='^(client|callback|preview|pcb|server|export|option|translation|ui|editor|workspace|registry|host|status|progress|pump|module|ServerFactory|ReceiveNotification|HandleNotification|portal-cache|script error|view CommandCompleted)( |$)'
# Whether the host still runs: a host that ended at once after its set-up (its first typed line
# aborted it) never takes commands, and the terminal is not told it does.
host_runs() {
    local pid=
    # Written by the script the moment the host is started, before it can log anything.
    while [ -z "$pid" ] && ! has_ended "$$"; do read -r pid <"/dev/fd/$host_read"; done
    [ -n "$pid" ] && ! has_ended "$pid"
}
summarize() {
    local answers=$1 line units=0 hidden=0 setup=1
    while IFS= read -r line; do
        if [ -n "$setup" ] && [ "$line" = "$ready" ]; then
            setup=
            if [ -n "$answers" ] && host_runs; then printf '%s\n' "$ready_line"; fi
            continue
        fi
        case $line in
        "module start "* | "module finish "*)
            units=$((units + 1))
            continue
            ;;
        esac
        if [ -n "$trace" ]; then
            if ((units)); then
                echo "($units unit start-up and finalization lines in the log)"
                units=0
            fi
        elif [[ $line =~ $warning ]]; then
            :
        elif [ -n "$setup" ] || [ -z "$answers" ] || [[ $line =~ $traced ]]; then
            hidden=$((hidden + 1))
            continue
        fi
        printf '%s\n' "$line"
    done
    if [ -n "$trace" ] && ((units)); then echo "($units unit start-up and finalization lines in the log)"; fi
    if ((hidden + units)); then echo "run: $((hidden + units)) lines of the host's trace are in the log"; fi
}
# With a display the host shows its main window with the docked panel until it is closed (it falls
# back to headless by itself when SDL2 cannot show it); without one it runs headless and takes its
# script from standard input once set up, typed or not; a headless run leaves the screen as a
# picture beside the log (a run of its own root, its own picture).
picture=$logdir/velmora-run.png
rm -f "$picture"
shown=
script_file=$logdir/run-script.txt
why=$({ host_script >"$script_file"; } 2>&1) || fail "cannot write the host's script $script_file: ${why##*: }"
host_args=(--script "$script_file")
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    note "run: the host's window shows the panel; close it to stop"
    answers=
else
    # Typed at a terminal, a typo costs only its line (numbered as typed).
    host_args=(--headless "${host_args[@]}" --script -)
    if [ -t 0 ]; then host_args+=(--interactive); fi
    answers=1
fi
# The host's standard output and error go into the log as they come, each through a reader that
# writes nothing but files: the log, and a spool of what the terminal is to show (of standard
# output, what summarize keeps). A terminal that is paused (Ctrl+S) or slow never holds the log up;
# a follower of each spool shows it at the terminal's pace, until its reader has ended and every
# line is shown. The spools have no name once open (the followers read them by descriptor): however
# the run ends, nothing of them is left, and a second run beside this one has spools of its own.
# (The host's pid goes the same way, to the reader that tells when the host takes commands.)
exec {out_spool}>"$spool" {out_shown}<"$spool" {errors_out}>"$errors_spool" {errors_shown}<"$errors_spool" \
    {host_said}>"$host_file" {host_read}<"$host_file"
rm -f "$spool" "$errors_spool" "$host_file"
log_lines() {
    local line
    while IFS= read -r line || [ -n "$line" ]; do
        printf '%s\n' "$line" >&7
        printf '%s\n' "$line"
    done 7>>"$log"
}
# (A reader ends once no one else holds its pipe: the other processes close it first. It takes no
# Ctrl+C or Ctrl+\, as nothing this script starts in the background does: the log gets every line
# of a run ended by a key.)
exec 4> >(trap '' INT QUIT; log_lines >&"$errors_out")
readers=$!
errors_reader=$!
exec 5> >(exec 4>&-; trap '' INT QUIT; log_lines | summarize "$answers" >&"$out_spool")
readers+=" $!"
out_reader=$!
# A follower is the tail itself, so that it can be ended; it ends, too, once the pipe it writes
# into has lost its reader.
follow() { tied tail -n +1 -s 0.2 -f --pid="$2" "/dev/fd/$1"; }
(exec 4>&- 5>&-; follow "$errors_shown" "$errors_reader" >&"$said_err") &
errors_follower=$!
(exec 4>&- 5>&-; follow "$out_shown" "$out_reader") &
out_follower=$!
followers="$errors_follower $out_follower"
# How a process ended, from its status; the server names the signal that stopped it.
ended_how() {
    local stopped=
    if [ "$1" = 0 ] && [ -n "${2:-}" ]; then stopped=$(sed -n 's/^s3server: stopped by //p' "$2" | tail -n 1); fi
    if [ -n "$stopped" ]; then
        echo "stopped by $stopped"
    elif (($1 > 128)); then
        echo "killed by SIG$(kill -l $(($1 - 128)))"
    else
        echo "exit code $1"
    fi
}
# What ended beside the host (PID), said once, on the terminal and in the log, with what it means.
# Its status comes from `wait PID`, which bash keeps for every process it started, reaped by then or
# not.
ended_beside() {
    local pid=$1 status kept= each
    wait "$pid" 2>/dev/null
    status=$?
    if [ "$pid" = "$server_pid" ]; then
        server_pid=
        note "run: the local S3 server ended ($(ended_how "$status" "$out")): the module's S3 requests fail from now on; end the run and make run again"
        return
    fi
    for each in $followers; do [ "$each" = "$pid" ] || kept+=" $each"; done
    followers=$kept
    local what=answers
    [ "$pid" != "$errors_follower" ] || what=errors
    note "run: the host's $what no longer show on the terminal (their follower ended, $(ended_how "$status")); they still go into the log $log"
}
# Every end beside the host that came so far. They are found by looking, not by `wait -n` alone:
# two that end together are reported one at a time, and bash forgets a job that ended while another
# was said (the programs that say it are started after), so that `wait -n` would wait past it. So
# the look is taken again until it finds nothing: what ends after that is still bash's to report.
ends_beside() {
    local pid found=1
    while [ -n "$found" ]; do
        found=
        for pid in $server_pid $followers; do
            if has_ended "$pid"; then
                ended_beside "$pid"
                found=1
            fi
        done
    done
}
set +e
# In the background, so that a signal reaches the traps at once; standard input stays the run's.
tied "$bin/velmora-host" "${host_args[@]}" --png "$picture" <&0 >&5 2>&4 &
host_pid=$!
echo "$host_pid" >&"$host_said"
exec {host_said}>&-
# Beside the host, the server and the terminal's followers may end on their own (a signal, a crash,
# a pipe's reader gone): the run says each once, on the terminal and in the log, with what it
# means, and goes on; a run whose output can no longer be written ends (see note).
while :; do
    ends_beside
    has_ended "$host_pid" && break
    # (Not said by bash as well: how a job ended is told here, in the run's words.)
    wait -n "$host_pid" $server_pid $followers 2>/dev/null
done
wait "$host_pid" 2>/dev/null
code=$?
host_pid=
# What ended while the host did is said as well.
ends_beside
# The server goes with the host; the log is whole once the readers have ended.
stop_server
exec 4>&- 5>&-
wait $readers 2>/dev/null
readers=
# The picture is taken when the set-up script ends, before the window shows: it is only the run's
# screen when the host fell back to headless.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && grep -qx "host shows its window" "$log"; then shown=1; fi
if [ -n "$shown" ]; then
    rm -f "$picture"
elif [ -f "$picture" ]; then
    echo "run: the screen is in $picture" >>"$log"
fi
# Only the terminal's copy waits for the terminal.
if [ -n "$followers" ]; then wait $followers 2>/dev/null; fi
followers=
# The host's end, after all it said, unless it ended as asked (its exit code; it says its own
# errors).
if ((code > 128)); then note "run: the host ended ($(ended_how "$code"))"; fi
if [ -z "$shown" ] && [ -f "$picture" ]; then say 1 "run: the screen is in $picture"; fi
exit "$code"
