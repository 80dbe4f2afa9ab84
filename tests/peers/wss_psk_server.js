#!/usr/bin/env node
// A TLS-PSK WebSocket server built only from Node's tls and crypto and the ws package: an
// implementation independent of ours. It echoes binary messages, rejects unmasked client frames
// (as RFC 6455 requires of servers) and prints its port on the first line.
//
// usage: wss_psk_server.js --user U --password P --hint TAG=HEX [--lifetime S]
'use strict';
const tls = require('tls');
const http = require('http');
const { WebSocketServer } = require('ws');

const { parseArgs, pskKeyFor } = require('./psk_peer_args');

const args = parseArgs(process.argv);
const hint = args.hint;

const keyFor = (identity) => pskKeyFor(args, identity);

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
