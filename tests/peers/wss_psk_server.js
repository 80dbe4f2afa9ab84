#!/usr/bin/env node
// A TLS-PSK WebSocket server built only from Node's tls and crypto and the ws package: an
// implementation independent of ours. It echoes binary messages, rejects unmasked client frames
// (as RFC 6455 requires of servers) and prints its port on the first line.
//
// usage: wss_psk_server.js --user U --password P --hint TAG=HEX [--lifetime S]
'use strict';
const tls = require('tls');
const http = require('http');
const crypto = require('crypto');
const { WebSocketServer } = require('ws');

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const hint = args.hint || 'vexor=0a0b';
const hintPart = hint.includes('=') ? hint.slice(hint.indexOf('=') + 1) : hint;

// The key both sides derive from the password: PBKDF2-HMAC-SHA1, 4096 rounds, 32 bytes. The
// admin's salt is the hint's hexadecimal bytes; anyone else's is "user@hint".
function keyFor(identity) {
  const salt = identity === 'admin' ? Buffer.from(hintPart, 'hex')
                                    : Buffer.from(`${identity}@${hintPart}`, 'utf8');
  return crypto.pbkdf2Sync(args.password || '', salt, 4096, 32, 'sha1');
}

const httpServer = http.createServer((req, res) => { res.writeHead(400); res.end(); });
const wss = new WebSocketServer({
  server: httpServer,
  handleProtocols: (protocols) => (protocols.has('vdb.vexor') ? 'vdb.vexor' : false),
});
wss.on('connection', (ws) => {
  ws.on('message', (data, isBinary) => ws.send(data, { binary: isBinary }));
});

const server = tls.createServer({
  pskIdentityHint: hint,
  pskCallback: (socket, identity) => (identity === (args.user || 'admin') ? keyFor(identity) : null),
  ciphers: 'PSK-AES128-CBC-SHA:PSK-AES256-CBC-SHA',
  minVersion: 'TLSv1.2',
  maxVersion: 'TLSv1.2',
});
server.on('secureConnection', (socket) => httpServer.emit('connection', socket));
server.on('tlsClientError', (err) => process.stderr.write(`tls: ${err.message}\n`));
server.listen(0, '127.0.0.1', () => console.log(server.address().port));
setTimeout(() => process.exit(0), 1000 * Number(args.lifetime || 120));
