'use strict';
// One server per data folder: a server holds its folder by listening on a Unix socket of the
// abstract namespace named after the folder's device and inode. The kernel lets only one listen
// on a name and frees it the moment its holder ends, however it ends (a KILL included), so no file
// is left to judge stale and no process id can be taken for another's. Whoever finds the name
// taken asks the holder, which answers with its process id and port.

const fs = require('fs');
const net = require('net');

// How long the holder may take to answer (it answers between two steps of its work).
const ASK_TIMEOUT_MS = 5000;

function socketName(folder) {
  const st = fs.statSync(folder);
  return `\0velmora-s3server/${st.dev}:${st.ino}`;
}

function listenOn(name, holder) {
  return new Promise((resolve, reject) => {
    const server = net.createServer(socket => {
      socket.on('error', () => {});
      socket.end(JSON.stringify({ pid: process.pid, port: holder.port }));
    });
    server.once('error', reject);
    server.listen(name, () => {
      server.removeListener('error', reject);
      server.on('error', () => {});
      // Held for the process's life, without keeping it alive.
      server.unref();
      resolve(server);
    });
  });
}

// What the holder of Name says of itself: { pid, port } (port null while it starts), {} when it
// did not say in time; null when nothing holds the name any more.
function askHolder(name) {
  return new Promise(resolve => {
    const socket = net.connect(name);
    let text = '';
    const timer = setTimeout(() => {
      socket.destroy();
      resolve({});
    }, ASK_TIMEOUT_MS);
    socket.on('data', chunk => { text += chunk; });
    socket.on('end', () => {
      clearTimeout(timer);
      try {
        resolve(JSON.parse(text));
      } catch {
        resolve({});
      }
    });
    socket.on('error', err => {
      clearTimeout(timer);
      resolve(err.code === 'ECONNREFUSED' || err.code === 'ENOENT' ? null : {});
    });
  });
}

// Holds Folder (which exists) for this process, or throws an error naming the server that holds
// it. The returned holder's port is told to whoever asks once it is set.
async function holdDataFolder(folder) {
  const name = socketName(folder);
  const holder = { port: null };
  for (let attempt = 0; ; attempt++) {
    try {
      holder.server = await listenOn(name, holder);
      return holder;
    } catch (err) {
      if (err.code !== 'EADDRINUSE') throw err;
    }
    const other = await askHolder(name);
    // The holder ended between the two steps: the name is free again.
    if (other === null && attempt < 10) continue;
    const who = other && other.pid ? `the server with process id ${other.pid}` : 'another server';
    const where = other && other.port ? ` on port ${other.port}` : other && other.pid ? ', which is starting' : '';
    throw new Error(`the data folder ${folder} is in use by ${who}${where}; a data folder serves one server at ` +
      'a time: stop that server, or give --directory another folder');
  }
}

module.exports = { holdDataFolder };
