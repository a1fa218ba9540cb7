'use strict';
// A test's hold on the steps of requests, so that it can put one request between two steps of
// another: with VELMORA_S3SERVER_PAUSE naming a file, a request reaching a step that file names
// (one step a line) writes FILE.paused and waits until the file no longer names it; a request made
// to wait behind another (for an upload or a bucket held) adds "waiting" to FILE.reached. Without
// the variable nothing is read or written.

const fs = require('fs');

const FILE = process.env.VELMORA_S3SERVER_PAUSE || '';

function named(step) {
  try {
    return fs.readFileSync(FILE, 'utf8').split('\n').includes(step);
  } catch {
    return false;
  }
}

async function pauseAt(step) {
  if (!FILE || !named(step)) return;
  fs.writeFileSync(`${FILE}.paused`, step);
  while (named(step)) await new Promise(resolve => setTimeout(resolve, 5));
}

function reached(step) {
  if (FILE) fs.appendFileSync(`${FILE}.reached`, `${step}\n`);
}

module.exports = { pauseAt, reached };
