#!/usr/bin/env node
// A flood of bad requests at the floor server on 127.0.0.1, run as a process of its own beside the
// benchmark: malformed request lines, oversized heads, bodies, wrong tokens, other methods, unknown
// paths, and connections that send nothing or half a request and then wait. Prints what the server
// answered, as one JSON line, when it ends (after `seconds`, or on SIGTERM).
//
//   node bench/floor_fanout/bad_requests.mjs PORT SECONDS RATE

import { randomBytes } from 'node:crypto';
import net from 'node:net';

const [port, seconds, rate] = process.argv.slice(2).map(Number);
const IDLE_AT_ONCE = 200;
const TICK_MS = 10;

const filler = 'a'.repeat(9 * 1024);
const requests = {
  malformed: () => 'GARBAGE\r\n\r\n',
  oversized: () => `GET /floor HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: ${filler}\r\n\r\n`,
  body: () => 'POST /floor/live HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n' + 'b'.repeat(1000),
  wrongToken: () => `GET /floor/snapshot?t=${randomBytes(16).toString('hex')} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`,
  method: () => 'DELETE /floor HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n',
  unknown: () => 'GET /etc/passwd HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n',
};
const kinds = Object.keys(requests);

const answered = {};
let sent = 0;
let dropped = 0;
let idleOpen = 0;
let idleDropped = 0;

function answer(kind, status) {
  answered[kind] ??= {};
  answered[kind][status] = (answered[kind][status] ?? 0) + 1;
}

function bad(kind) {
  sent += 1;
  const socket = net.connect({ host: '127.0.0.1', port }, () => socket.write(requests[kind]()));
  let head = '';
  socket.setEncoding('latin1');
  socket.on('data', (piece) => {
    head += piece;
    if (head.length >= 12) {
      answer(kind, head.slice(9, 12));
      socket.destroy();
    }
  });
  socket.on('error', () => {});
  socket.on('close', () => {
    if (head.length < 12) dropped += 1;
  });
}

// Connections that send nothing, or half a request line, and wait for the server to let them go.
function idle() {
  idleOpen += 1;
  const socket = net.connect({ host: '127.0.0.1', port }, () => {
    if (Math.random() < 0.5) socket.write('GET /floor HTTP/1.1\r\nHost: 127.');
  });
  socket.on('error', () => {});
  socket.on('close', () => {
    idleOpen -= 1;
    idleDropped += 1;
  });
}

const started = Date.now();
let owed = 0;
const timer = setInterval(() => {
  owed += (rate * TICK_MS) / 1000;
  for (; owed >= 1; owed -= 1) bad(kinds[sent % kinds.length]);
  while (idleOpen < IDLE_AT_ONCE) idle();
}, TICK_MS);

function finish() {
  clearInterval(timer);
  const elapsed = (Date.now() - started) / 1000;
  process.stdout.write(
    `${JSON.stringify({ seconds: elapsed, sent, perSecond: Math.round(sent / elapsed), answered, droppedUnanswered: dropped, idleDropped })}\n`,
  );
  process.exit(0);
}
process.on('SIGTERM', finish);
setTimeout(finish, seconds * 1000);
