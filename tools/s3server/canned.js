#!/usr/bin/env node
'use strict';
// Answers every request on 127.0.0.1 with the raw HTTP bytes of one file, for tests of what a
// client makes of odd answers (no Date header, malformed XML, odd status lines).
//   node canned.js --response FILE [--port N]
// Prints "listening on http://127.0.0.1:PORT".
const fs = require('fs');
const net = require('net');

let port = 0;
let file = '';
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i++) {
  if (argv[i] === '--port') port = Number(argv[++i]);
  else if (argv[i] === '--response') file = argv[++i];
  else { process.stderr.write(`canned: unknown option ${argv[i]}\n`); process.exit(2); }
}
if (!file) { process.stderr.write('canned: --response FILE is required\n'); process.exit(2); }
const answer = fs.readFileSync(file);

const server = net.createServer(socket => {
  let seen = Buffer.alloc(0);
  let need = -1;
  socket.on('data', chunk => {
    seen = Buffer.concat([seen, chunk]);
    if (need < 0) {
      const end = seen.indexOf('\r\n\r\n');
      if (end < 0) return;
      const head = seen.slice(0, end).toString('latin1');
      const m = /\r\ncontent-length:\s*(\d+)/i.exec(head);
      need = end + 4 + (m ? Number(m[1]) : 0);
    }
    if (seen.length >= need) socket.end(answer);
  });
  socket.on('error', () => {});
});
server.listen(port, '127.0.0.1', () => {
  process.stdout.write(`listening on http://127.0.0.1:${server.address().port}\n`);
});
process.on('SIGTERM', () => process.exit(0));
