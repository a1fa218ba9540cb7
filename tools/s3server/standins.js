'use strict';
// What stands in the data folder under a name the server uses but is not what it makes there: the
// server makes regular files and folders, never a link, a FIFO, a socket or a device. Each is
// judged by what it is (never by a link followed, never waited on, never read past a bound); one
// that is not the server's is set aside under a name the server never reads, or refused, and named
// in the server's log, and nothing is read, written or removed through it.

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

function kindOf(stat) {
  return stat.isSymbolicLink() ? 'a symbolic link' : stat.isDirectory() ? 'a folder' : stat.isFIFO() ? 'a FIFO'
    : stat.isSocket() ? 'a socket' : stat.isCharacterDevice() || stat.isBlockDevice() ? 'a device'
      : stat.isFile() ? 'a file' : 'not a file';
}

// Said once per path a server runs: a request asking again changes nothing.
const told = new Set();
function tell(line) {
  if (told.has(line)) return;
  told.add(line);
  process.stderr.write(`s3server: ${line}\n`);
}

// What stands at File, as it is (a link not followed): its status, or null when nothing does.
function standing(file) {
  try {
    return fs.lstatSync(file);
  } catch (err) {
    if (err.code === 'ENOENT' || err.code === 'ENOTDIR') return null;
    throw err;
  }
}

async function standingAsync(file) {
  try {
    return await fs.promises.lstat(file);
  } catch (err) {
    if (err.code === 'ENOENT' || err.code === 'ENOTDIR') return null;
    throw err;
  }
}

// Moves File, which is Kind where the server makes a regular file or a folder, out of the way under
// a name the server never reads (FILE.set-aside-TAG): renamed, never opened, read or removed.
function setAside(file, kind) {
  const aside = `${file}.set-aside-${crypto.randomBytes(4).toString('hex')}`;
  try {
    fs.renameSync(file, aside);
  } catch (err) {
    if (err.code === 'ENOENT') return;
    tell(`${file} is ${kind}, which the server never makes there; it cannot be set aside (${err.code || err.message}) ` +
      'and is left as it is');
    return;
  }
  tell(`${file} was ${kind}, which the server never makes there; set aside as ${path.basename(aside)}`);
}

// Folder's status when it is a folder of its own (not a link to one); null when nothing stands
// there, or something else, which is named in the log (as Role) and left as it is.
function judgedFolder(folder, role, stat) {
  if (!stat || stat.isDirectory()) return stat;
  tell(`${role} ${folder} is ${kindOf(stat)}, not a folder the server makes; nothing is read or written through it`);
  return null;
}

function realFolder(folder, role) {
  return judgedFolder(folder, role, standing(folder));
}

async function realFolderAsync(folder, role) {
  return judgedFolder(folder, role, await standingAsync(folder));
}

// One of the store's files that is not a regular file of its own (a FIFO, a link, a folder, a device).
function notRegular(file, stat) {
  const kind = stat ? kindOf(stat) : 'a symbolic link';
  const err = new Error(`${path.basename(file)} is ${kind}`);
  err.code = 'ENOTREGULAR';
  err.path = file;
  err.kind = kind;
  return err;
}

// Names in the log a file refused as notRegular found it, which is passed over.
function tellRefused(err) {
  tell(`${err.path} is ${err.kind}, not a file the server makes; it is not read`);
}

// The bytes of a small file of the store (at most Limit), read at once: never a link followed, never
// blocked on a FIFO, a regular file or nothing (ENOTREGULAR); a missing file is ENOENT.
function readRegularSync(file, limit) {
  let fd;
  try {
    fd = fs.openSync(file, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK | fs.constants.O_NOFOLLOW);
  } catch (err) {
    if (err.code === 'ELOOP') throw notRegular(file, null);
    throw err;
  }
  try {
    const stat = fs.fstatSync(fd);
    if (!stat.isFile()) throw notRegular(file, stat);
    const buffer = Buffer.alloc(limit + 1);
    let length = 0;
    for (let got; length < buffer.length && (got = fs.readSync(fd, buffer, length, buffer.length - length, length)) > 0;) {
      length += got;
    }
    if (length > limit) throw new Error(`${path.basename(file)} is larger than ${limit} bytes`);
    return buffer.subarray(0, length);
  } finally {
    fs.closeSync(fd);
  }
}

module.exports = { kindOf, tell, standing, standingAsync, setAside, realFolder, realFolderAsync, notRegular, tellRefused, readRegularSync };
