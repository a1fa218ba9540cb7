'use strict';
// A test's hold on the steps of requests, so that it can put one request between two steps of
// another: with --pause-file FILE on the server's command line (given by tests alone), a request
// reaching a step that file names (one step a line) writes FILE.paused and waits until the file no
// longer names it; a request made to wait behind another (for an upload or a bucket held) adds
// "waiting" to FILE.reached. Without the option nothing is read or written. The files are read and
// written as the store reads and writes its own: through the thread pool, never through a link,
// never waiting on a FIFO, and only a regular file is taken.

const fs = require('fs');

const LIMIT = 4096;
let FILE = '';

// Set once, by the server's command line.
function pauseFile(file) {
  FILE = file;
}

// Opens File (flags besides those that never follow a link nor block) as a regular file, or null.
async function openRegular(file, flags, mode) {
  let handle;
  try {
    handle = await fs.promises.open(file, flags | fs.constants.O_NONBLOCK | fs.constants.O_NOFOLLOW, mode);
    if ((await handle.stat()).isFile()) return handle;
  } catch {
    // Missing, a link, or no file of the test's: it names nothing.
  }
  if (handle) await handle.close().catch(() => {});
  return null;
}

async function named(step) {
  const handle = await openRegular(FILE, fs.constants.O_RDONLY);
  if (!handle) return false;
  try {
    const buffer = Buffer.alloc(LIMIT);
    const { bytesRead } = await handle.read(buffer, 0, LIMIT, 0);
    return buffer.toString('utf8', 0, bytesRead).split('\n').includes(step);
  } catch {
    return false;
  } finally {
    await handle.close().catch(() => {});
  }
}

async function write(file, text, flags) {
  const handle = await openRegular(file, fs.constants.O_WRONLY | fs.constants.O_CREAT | flags, 0o600);
  if (!handle) return;
  try {
    await handle.writeFile(text);
  } catch {
    // A test that cannot see it fails on its own.
  } finally {
    await handle.close().catch(() => {});
  }
}

async function pauseAt(step) {
  if (!FILE || !(await named(step))) return;
  await write(`${FILE}.paused`, step, fs.constants.O_TRUNC);
  while (await named(step)) await new Promise(resolve => setTimeout(resolve, 5));
}

// Said without waiting: the request goes on to wait where it was going to.
function reached(step) {
  if (FILE) write(`${FILE}.reached`, `${step}\n`, fs.constants.O_APPEND);
}

module.exports = { pauseFile, pauseAt, reached };
