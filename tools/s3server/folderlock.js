'use strict';
// One server per data folder: a server holds its folder by a lock on a file inside it,
// `.s3server.lock`, and writes there who it is (process id, host, port once it listens). The lock
// is the kernel's (flock), on the file itself: it holds for every process that reaches the folder,
// whatever its user or network namespace, and the kernel frees it the moment its holder ends,
// however it ends (a KILL included), so no leftover is judged by a process id alone. Whoever finds the
// lock held reads the holder's words from the file. The file is made for its owner alone, so no one
// else can open it to hold the lock in the server's place.
//
// A view of the folder through a file system that keeps its own locks (FUSE, bindfs without
// --enable-lock-forwarding) carries no lock to the file itself: a server there takes a lock no one
// else sees. So the words also name the holder as one process of one boot (its process namespace and
// its start time, which no other process shares with its id): a server that has taken the lock and
// finds the words of a holder that still runs on this machine has taken it through such a view, and
// gives way, leaving the words as they are. Words of a process gone are a leftover, taken over.
//
// Node has no flock: `flock -n 3` of util-linux locks the open file this process hands it as its
// descriptor 3. A flock lock belongs to the open file, which this process keeps open when flock has
// ended (and no other child inherits: Node opens files close-on-exec), so the lock is this
// process's, until it ends.

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const LOCK_FILE = '.s3server.lock';
// flock's exit code when the lock is held by another.
const HELD = 75;
// How long the words of a holder that has just taken the lock may take to be written.
const WORDS_TRIES = 40;
const WORDS_PAUSE_MS = 50;

const pause = ms => new Promise(resolve => setTimeout(resolve, ms));

function kindOf(st) {
  return st.isDirectory() ? 'a folder' : st.isFIFO() ? 'a FIFO' : st.isSocket() ? 'a socket'
    : st.isCharacterDevice() || st.isBlockDevice() ? 'a device' : 'not a regular file';
}

// The lock file of Folder, open for reading and writing; never a link followed, never a FIFO waited
// on, never a file that has other names (it is written). Throws an error saying what to do.
function openLockFile(file) {
  const remove = "; the server never makes it so: remove it and start again";
  let fd;
  try {
    fd = fs.openSync(file, fs.constants.O_RDWR | fs.constants.O_CREAT | fs.constants.O_NOFOLLOW |
      fs.constants.O_NONBLOCK, 0o600);
  } catch (err) {
    if (err.code === 'ELOOP') throw new Error(`the data folder's lock file ${file} is a symbolic link${remove}`);
    if (err.code === 'EISDIR') throw new Error(`the data folder's lock file ${file} is a folder${remove}`);
    if (err.code === 'EACCES' || err.code === 'EPERM' || err.code === 'EROFS') {
      throw new Error(`the data folder's lock file ${file} cannot be written (${err.code}); make it writable for ` +
        'this user, or remove it if no server runs on the folder');
    }
    throw new Error(`cannot open the data folder's lock file ${file} (${err.code || err.message})`);
  }
  const st = fs.fstatSync(fd);
  let why = '';
  if (!st.isFile()) why = ` is ${kindOf(st)}${remove}`;
  else if (st.nlink !== 1) why = ` has other names (hard links)${remove}`;
  if (why) {
    fs.closeSync(fd);
    throw new Error(`the data folder's lock file ${file}${why}`);
  }
  return fd;
}

// The lock file, held, made its owner's alone (mode 600): one taken over keeps no other mode. One
// that belongs to another user, who could open it again, is refused.
function makeOwn(fd, file) {
  const st = fs.fstatSync(fd);
  let why = '';
  try {
    if (typeof process.getuid === 'function' && st.uid !== process.getuid()) {
      why = 'belongs to another user';
      fs.fchownSync(fd, process.getuid(), process.getgid());
    }
    why = 'cannot be made readable by its owner alone';
    if ((st.mode & 0o7777) !== 0o600) fs.fchmodSync(fd, 0o600);
  } catch (err) {
    fs.closeSync(fd);
    throw new Error(`the data folder's lock file ${file} ${why} (${err.code || err.message}); ` +
      'remove it if no server runs on the folder, and start again');
  }
}

// True once this process holds the lock on the open file Fd; false while another holds it.
function lock(fd, file) {
  const run = childProcess.spawnSync('flock', ['-n', '-E', String(HELD), '3'],
    { stdio: ['ignore', 'ignore', 'pipe', fd], encoding: 'utf8' });
  if (run.error) {
    throw new Error(run.error.code === 'ENOENT'
      ? 'the program flock is missing; it holds the data folder for the server: install util-linux'
      : `cannot run flock to hold the data folder (${run.error.code || run.error.message})`);
  }
  if (run.status === 0) return true;
  if (run.status === HELD) return false;
  throw new Error(`cannot lock ${file}: ${String(run.stderr).trim() || `flock ended with ${run.status ?? run.signal}`}`);
}

// This process as one of one boot: { boot, pidns, start }, or null where /proc does not tell.
function processIdentity(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return {
      boot: fs.readFileSync('/proc/sys/kernel/random/boot_id', 'utf8').trim(),
      pidns: fs.readlinkSync(`/proc/${pid}/ns/pid`),
      // The 22nd field, the 20th after the command's name (which may hold blanks and parentheses).
      start: stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19],
    };
  } catch {
    return null;
  }
}

const SELF = processIdentity('self');

// Whether Words name a process other than this one that runs now on this machine, in this process
// namespace, started when they say: a holder this process's lock did not meet.
function holderRuns(words) {
  if (!SELF || !words.identity || words.pid === process.pid || words.host !== os.hostname()) return false;
  const { boot, pidns, start } = words.identity;
  if (boot !== SELF.boot || pidns !== SELF.pidns) return false;
  const now = processIdentity(words.pid);
  return now !== null && now.start === start;
}

// The holder's words in the lock file: { pid, host, identity, port } as it wrote them (port null
// while it starts), or null while the file holds none (a holder that has not written them yet, or a
// cut file).
function readWords(fd) {
  const buffer = Buffer.alloc(4096);
  const n = fs.readSync(fd, buffer, 0, buffer.length, 0);
  const line = buffer.toString('utf8', 0, n).split('\n')[0];
  try {
    const words = JSON.parse(line);
    return words && Number.isInteger(words.pid) && words.pid > 0 && typeof words.host === 'string' ? words : null;
  } catch {
    return null;
  }
}

// Written over the old words in one write, then the rest cut: a reader meanwhile finds the new
// first line whole, or the old one.
function writeWords(fd, port) {
  const text = JSON.stringify({ pid: process.pid, host: os.hostname(), identity: SELF, port }) + '\n';
  fs.writeSync(fd, text, 0);
  fs.ftruncateSync(fd, Buffer.byteLength(text));
}

function refusal(folder, words) {
  let who = 'another server';
  let where = '';
  if (words) {
    who = `the server with process id ${words.pid}`;
    if (words.host !== os.hostname()) who += ` on host ${words.host}`;
    where = words.port ? ` on port ${words.port}` : ', which is starting';
  }
  return new Error(`the data folder ${folder} is in use by ${who}${where}; a data folder serves one server at ` +
    'a time: stop that server, or give --directory another folder');
}

// Holds Folder (which exists) for this process, or throws an error naming the server that holds
// it. The holder's `tell(port)` writes the port for whoever is refused next.
async function holdDataFolder(folder) {
  const file = path.join(folder, LOCK_FILE);
  const fd = openLockFile(file);
  let words = null;
  for (let attempt = 0; attempt < WORDS_TRIES; attempt++) {
    if (lock(fd, file)) {
      const left = readWords(fd);
      if (left && holderRuns(left)) {
        fs.closeSync(fd);
        throw refusal(folder, left);
      }
      makeOwn(fd, file);
      writeWords(fd, null);
      return {
        tell: port => {
          try {
            writeWords(fd, port);
          } catch {
            // Words that cannot be written cost only the port in a refused server's message.
          }
        },
      };
    }
    // A holder writes its words right after it takes the lock, and its port once it listens.
    words = readWords(fd);
    if (words && words.port) break;
    await pause(WORDS_PAUSE_MS);
  }
  fs.closeSync(fd);
  throw refusal(folder, words);
}

module.exports = { holdDataFolder, LOCK_FILE };
