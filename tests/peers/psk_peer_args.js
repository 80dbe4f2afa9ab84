// What the Node test peers share: their "--name value" arguments and the pre-shared key a TLS-PSK
// peer derives from the password: PBKDF2-HMAC-SHA1, 4096 rounds, 32 bytes; the admin's salt is
// the hint's hexadecimal bytes, anyone else's is "user@hint" (the hint's part after its "=").
'use strict';
const crypto = require('crypto');

function parseArgs(argv) {
  const args = {};
  for (let i = 2; i + 1 < argv.length; i += 2) args[argv[i].slice(2)] = argv[i + 1];
  args.hint = args.hint || 'vexor=0a0b';
  return args;
}

function pskKeyFor(args, identity) {
  const hint = args.hint;
  const hintPart = hint.includes('=') ? hint.slice(hint.indexOf('=') + 1) : hint;
  const salt = identity === 'admin' ? Buffer.from(hintPart, 'hex')
                                    : Buffer.from(`${identity}@${hintPart}`, 'utf8');
  return crypto.pbkdf2Sync(args.password || '', salt, 4096, 32, 'sha1');
}

module.exports = { parseArgs, pskKeyFor };
