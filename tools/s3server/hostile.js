#!/usr/bin/env node
'use strict';
// Answers every request on 127.0.0.1 in one hostile way, for tests of the client's limits:
//   endless  a 2xx answer whose chunked body never ends, sent as fast as it is read
//   trickle  a 2xx answer announcing a large body and sending one byte every --interval ms
//   pages    every request a ListBucket page of --keys N keys (default 1000) of --key-length L
//            characters after "ws/" (default 12), truncated, with a NextMarker that moves on from
//            page to page: a listing that never ends
//   --status N sets the status (default 200).
//   node hostile.js --mode endless|trickle|pages [--status N] [--interval MS] [--keys N] [--key-length L] [--port N]
// Prints "listening on http://127.0.0.1:PORT".
const net = require('net');

const opts = { mode: '', status: 200, interval: 500, keys: 1000, keyLength: 12, port: 0 };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i++) {
  const a = argv[i];
  const value = () => {
    if (i + 1 >= argv.length) { process.stderr.write(`hostile: ${a} needs a value\n`); process.exit(2); }
    return argv[++i];
  };
  if (a === '--mode') opts.mode = value();
  else if (a === '--status') opts.status = Number(value());
  else if (a === '--interval') opts.interval = Number(value());
  else if (a === '--keys') opts.keys = Number(value());
  else if (a === '--key-length') opts.keyLength = Number(value());
  else if (a === '--port') opts.port = Number(value());
  else { process.stderr.write(`hostile: unknown option ${a}\n`); process.exit(2); }
}
if (!['endless', 'trickle', 'pages'].includes(opts.mode)) {
  process.stderr.write('hostile: --mode endless|trickle|pages is required\n');
  process.exit(2);
}

// One chunk of the endless body: XML-looking text, so a reader cannot stop early on bad bytes.
const chunkOf = text => {
  const piece = Buffer.from(text);
  return Buffer.concat([Buffer.from(piece.length.toString(16) + '\r\n'), piece, Buffer.from('\r\n')]);
};
const chunk = chunkOf(('<Contents><Key>' + 'k'.repeat(1000) + '</Key></Contents>').repeat(60));

// The keys of the pages so far: each page goes on after the last.
let served = 0;
function nextPage() {
  let contents = '';
  let last = '';
  for (let i = 0; i < opts.keys; i++) {
    last = 'ws/' + String(served++).padStart(opts.keyLength, '0');
    contents += `<Contents><Key>${last}</Key><LastModified>2007-06-05T09:03:04Z</LastModified>` +
      '<ETag>"e"</ETag><Size>1</Size></Contents>';
  }
  return '<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>' +
    '<ListBucketResponse><ListBucketResponse><IsTruncated>true</IsTruncated>' +
    `<NextMarker>${last || 'ws/' + String(served++).padStart(opts.keyLength, '0')}</NextMarker>${contents}` +
    '</ListBucketResponse></ListBucketResponse></s:Body></s:Envelope>';
}

function answer(socket) {
  const head = `HTTP/1.1 ${opts.status} Hostile\r\nContent-Type: text/xml\r\n`;
  if (opts.mode === 'pages') {
    const body = Buffer.from(nextPage());
    socket.end(Buffer.concat([Buffer.from(head + `Connection: close\r\nContent-Length: ${body.length}\r\n\r\n`), body]));
  } else if (opts.mode === 'endless') {
    socket.write(head + 'Transfer-Encoding: chunked\r\n\r\n');
    socket.write(chunkOf('<ListBucketResponse>'));
    const pump = () => {
      while (!socket.destroyed && socket.write(chunk)) { /* until the client's window is full */ }
    };
    socket.on('drain', pump);
    pump();
  } else {
    socket.write(head + 'Content-Length: 1000000\r\n\r\n');
    const timer = setInterval(() => { if (!socket.destroyed) socket.write('x'); }, opts.interval);
    socket.on('close', () => clearInterval(timer));
  }
}

const server = net.createServer(socket => {
  let seen = Buffer.alloc(0);
  let need = -1;
  let answered = false;
  socket.on('data', data => {
    if (answered) return;
    seen = Buffer.concat([seen, data]);
    if (need < 0) {
      const end = seen.indexOf('\r\n\r\n');
      if (end < 0) return;
      const m = /\r\ncontent-length:\s*(\d+)/i.exec(seen.slice(0, end).toString('latin1'));
      need = end + 4 + (m ? Number(m[1]) : 0);
    }
    if (seen.length >= need) {
      answered = true;
      answer(socket);
    }
  });
  socket.on('error', () => {});
});
server.listen(opts.port, '127.0.0.1', () => {
  process.stdout.write(`listening on http://127.0.0.1:${server.address().port}\n`);
});
process.on('SIGTERM', () => process.exit(0));
