#!/usr/bin/env node
'use strict';
// Answers every request on 127.0.0.1 in one hostile way, for tests of the client's limits:
//   endless  a 2xx answer whose chunked body never ends, sent as fast as it is read
//   trickle  a 2xx answer announcing a large body and sending one byte every --interval ms
//   --status N sets the status (default 200).
//   node hostile.js --mode endless|trickle [--status N] [--interval MS] [--port N]
// Prints "listening on http://127.0.0.1:PORT".
const net = require('net');

const opts = { mode: '', status: 200, interval: 500, port: 0 };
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
  else if (a === '--port') opts.port = Number(value());
  else { process.stderr.write(`hostile: unknown option ${a}\n`); process.exit(2); }
}
if (!['endless', 'trickle'].includes(opts.mode)) {
  process.stderr.write('hostile: --mode endless|trickle is required\n');
  process.exit(2);
}

// One chunk of the endless body: XML-looking text, so a reader cannot stop early on bad bytes.
const chunkOf = text => {
  const piece = Buffer.from(text);
  return Buffer.concat([Buffer.from(piece.length.toString(16) + '\r\n'), piece, Buffer.from('\r\n')]);
};
const chunk = chunkOf(('<Contents><Key>' + 'k'.repeat(1000) + '</Key></Contents>').repeat(60));

function answer(socket) {
  const head = `HTTP/1.1 ${opts.status} Hostile\r\nContent-Type: text/xml\r\n`;
  if (opts.mode === 'endless') {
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
