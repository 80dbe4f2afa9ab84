#!/usr/bin/env node
// A WebSocket server (plain, or TLS-PSK as in wss_psk_server.js) built only from Node's modules
// and the ws package, that carries each binary message to a device listening on a local TCP
// port and back. On that port every message travels as a 4-byte big-endian length and its bytes.
// Prints its port on the first line.
//
// usage: ws_device_bridge.js --device PORT [--plain 1]
//                            [--user U --password P --hint TAG=HEX] [--lifetime S]
'use strict';
const tls = require('tls');
const net = require('net');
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
  const device = net.connect(Number(args.device), '127.0.0.1');
  device.setNoDelay(true);
  let pending = Buffer.alloc(0);
  device.on('data', (chunk) => {
    pending = Buffer.concat([pending, chunk]);
    while (pending.length >= 4) {
      const n = pending.readUInt32BE(0);
      if (pending.length < 4 + n) break;
      ws.send(pending.subarray(4, 4 + n), { binary: true });
      pending = pending.subarray(4 + n);
    }
  });
  device.on('close', () => ws.close());
  device.on('error', () => ws.close());
  ws.on('message', (data) => {
    const head = Buffer.alloc(4);
    head.writeUInt32BE(data.length, 0);
    device.write(Buffer.concat([head, data]));  // one write: no wait on a delayed ACK
  });
  ws.on('close', () => device.end());
});

let server = httpServer;
if (!args.plain) {
  server = tls.createServer({
    pskIdentityHint: hint,
    pskCallback: (socket, identity) => (identity === (args.user || 'admin') ? keyFor(identity) : null),
    ciphers: 'PSK-AES128-CBC-SHA:PSK-AES256-CBC-SHA',
    minVersion: 'TLSv1.2',
    maxVersion: 'TLSv1.2',
  });
  server.on('secureConnection', (socket) => httpServer.emit('connection', socket));
  server.on('tlsClientError', (err) => process.stderr.write(`tls: ${err.message}\n`));
}
server.listen(0, '127.0.0.1', () => console.log(server.address().port));
setTimeout(() => process.exit(0), 1000 * Number(args.lifetime || 120));
