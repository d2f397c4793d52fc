// inputmap-host --serve as a network service, over raw sockets: requests
// for other hosts and WebSockets from other origins get 403 and reach
// nothing; frames that break RFC 6455 close the connection with 1002, and a
// message longer than the limit is refused from its frame header; with 200
// idle connections and a client that never finishes its request, a page
// load, a pairing and the paired handset's calls are still answered at
// once; and the handset page's own test passes with that load held.
//   node server_test.mjs HOST-PROGRAM SETTINGS.xml PAGE-TEST
import {spawn} from 'node:child_process';
import {chmodSync, mkdtempSync, rmSync, symlinkSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:net';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {serve, sleep, tally} from './harness.mjs';
import {holdLoad, open} from './load.mjs';

const [hostProgram, settings, pageTest] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'handset-server-'));
// Far beyond an answer that is not held up (a millisecond or so), far below
// the ten seconds a request waited behind eight idle sockets before.
const PROMPT_MS = 1000;

const {check, fail, finish} = tally('handset server');


const tool = serve(hostProgram, settings, {waitMs: 10000, pollMs: 5});
const {child: server, trace, exited, until} = tool;
const calls = (from) => trace.slice(from).filter((l) => l.startsWith('handset: '));

const head = (s) => s.data.toString('latin1').split('\r\n\r\n')[0];
const statusOf = (s) => Number((head(s).match(/^HTTP\/1\.1 (\d{3})/) || [])[1]) || null;

// A request and the time to the first line of its answer.
async function timedRequest(port, text) {
  const s = await open(port);
  const t0 = performance.now();
  s.socket.write(text);
  await until('an answer', () => s.data.includes('\r\n'), 10000);
  const ms = performance.now() - t0;
  s.socket.destroy();
  return {status: statusOf(s), ms};
}

function upgrade(host, origin, query) {
  return `GET /handset${query} HTTP/1.1\r\nHost: ${host}\r\n${origin === null ? '' : `Origin: ${origin}\r\n`}` +
         'Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n' +
         'Sec-WebSocket-Version: 13\r\n\r\n';
}

// A client's frame: masked unless told, with the length its header declares.
function frame(opcode, payload, {mask = true, fin = true, length} = {}) {
  const data = Buffer.from(payload);
  const len = length ?? data.length;
  const first = (fin ? 0x80 : 0) | opcode, maskBit = mask ? 0x80 : 0;
  let header;
  if (len < 126) {
    header = Buffer.from([first, maskBit | len]);
  } else if (len < 65536) {
    header = Buffer.from([first, maskBit | 126, len >> 8, len & 255]);
  } else {
    header = Buffer.alloc(10);
    header[0] = first;
    header[1] = maskBit | 127;
    header.writeBigUInt64BE(BigInt(len), 2);
  }
  if (!mask) return Buffer.concat([header, data]);
  const key = Buffer.from([0x11, 0x22, 0x33, 0x44]);
  return Buffer.concat([header, key, Buffer.from(data.map((b, i) => b ^ key[i % 4]))]);
}
// The server's frames after the handshake's answer.
function frames(s) {
  const out = [];
  const at = s.data.indexOf('\r\n\r\n');
  if (at < 0) return out;
  const buf = s.data.subarray(at + 4);
  for (let i = 0; i + 2 <= buf.length;) {
    let len = buf[i + 1] & 127, p = i + 2;
    if (len === 126) { len = buf.readUInt16BE(p); p += 2; } else if (len === 127) { len = Number(buf.readBigUInt64BE(p)); p += 8; }
    if (p + len > buf.length) break;
    out.push({op: buf[i] & 15, payload: buf.subarray(p, p + len)});
    i = p + len;
  }
  return out;
}
function closeFrame(s) {
  const f = frames(s).find((x) => x.op === 8);
  return f && {code: f.payload.readUInt16BE(0), reason: f.payload.subarray(2).toString()};
}

let port, token, host, load = null;

try {
  const url = await until('the page address', () => (tool.messages().match(/http:\/\/127\.0\.0\.1:\d+\/#[0-9a-f]{32}/) || [])[0]);
  ({port} = new URL(url));
  port = Number(port);
  token = url.split('#')[1];
  host = `127.0.0.1:${port}`;
  const self = `http://${host}`;

  // Requests for other hosts: 403 for the page and for a WebSocket, even
  // with the right token; only the page's own origin pairs.
  {
    const from = trace.length;
    const get = (h) => `GET / HTTP/1.1\r\n${h === null ? '' : `Host: ${h}\r\n`}Connection: close\r\n\r\n`;
    const rows = [
      ['page for this address', get(host), 200],
      ['page for the address without a port', get('127.0.0.1'), 200],
      ['page for another name', get('attacker.example'), 403],
      ['page for another name on this port', get(`attacker.example:${port}`), 403],
      ['page for this address on another port', get(`127.0.0.1:${port + 1}`), 403],
      ['page without a Host', get(null), 403],
      ['handset of another host and origin', upgrade('attacker.example', 'http://attacker.example', `?token=${token}`), 403],
      ['handset from another origin', upgrade(host, 'http://attacker.example', `?token=${token}`), 403],
      ['handset from another port\'s page', upgrade(host, `http://127.0.0.1:${port + 1}`, `?token=${token}`), 403],
      ['handset from an https page', upgrade(host, `https://${host}`, `?token=${token}`), 403],
      ['handset without an origin', upgrade(host, null, `?token=${token}`), 403],
      ['handset with a wrong token', upgrade(host, self, `?token=${'0'.repeat(32)}`), 403],
    ];
    for (const [name, text, want] of rows) {
      const got = await timedRequest(port, text);
      check(`host and origin: ${name}`, got.status === want, JSON.stringify(got));
    }
    check('other hosts reach nothing', calls(from).length === 0 && !tool.messages().includes('handset connected'), tool.messages());
    check('refusals say why', tool.messages().includes("refused a request from 127.0.0.1 for the host 'attacker.example': not an address of this server") &&
                              tool.messages().includes("refused a handset from 127.0.0.1: the page of 'http://attacker.example' is not this server's"), tool.messages());
  }

  // A paired connection of the page's own origin.
  async function pair() {
    const s = await open(port);
    s.socket.write(upgrade(host, self, `?token=${token}`));
    await until('the handshake', () => s.data.includes('\r\n\r\n'));
    return s;
  }
  // Ends a paired connection and waits for its disconnect event in the
  // trace (after from), so that it does not land among the next row's calls.
  async function unpaired(s, from) {
    s.socket.destroy();
    await until('the handset\'s disconnect', () => calls(from).includes('handset: event 2 0'));
  }

  // Frames against RFC 6455: closed with 1002; an oversized message is
  // refused from its header, before its payload arrives; a message in
  // fragments is one call.
  {
    const rows = [
      ['unmasked frame', [frame(1, 'key 1 down', {mask: false})], 1002, null],
      ['control frame over 125 bytes', [frame(9, 'x'.repeat(126))], 1002, null],
      ['ping of 125 bytes, then a call', [frame(9, 'x'.repeat(125)), frame(1, 'key 1 down')], null, 'handset: key 1 down'],
      ['frame of 2 GB declared, 10 bytes sent', [frame(1, 'key 1 down', {length: 2 ** 31})], 1009, null,
       'oversized message: 2147483648 bytes (at most 4096)'],
      ['message one byte over the limit', [frame(1, 'k'.repeat(4097))], 1009, null, 'oversized message: 4097 bytes (at most 4096)'],
      ['message in two fragments', [frame(1, 'key 1 ', {fin: false}), frame(0, 'up')], null, 'handset: key 1 up'],
      ['fragments over the limit', [frame(1, 'k'.repeat(4000), {fin: false}), frame(0, 'k'.repeat(200))], 1009, null],
    ];
    for (const [name, sends, code, call, reason] of rows) {
      const from = trace.length;
      const s = await pair();
      check(`frames: ${name}: paired`, statusOf(s) === 101, head(s));
      const t0 = performance.now();
      for (const f of sends) s.socket.write(f);
      if (code) {
        await until(`the close of ${name}`, () => closeFrame(s) && s.ended);
        const got = closeFrame(s);
        check(`frames: ${name}: closed with ${code}`, got.code === code && (!reason || got.reason === reason), JSON.stringify(got));
        check(`frames: ${name}: closed at once`, performance.now() - t0 < PROMPT_MS + 2000);
        await until('the disconnect', () => calls(from).includes('handset: event 2 0'));
        check(`frames: ${name}: nothing but the disconnect reached the module`,
              JSON.stringify(calls(from)) === JSON.stringify(['handset: event 2 0']), calls(from).join('\n'));
      } else {
        await until(`the call of ${name}`, () => calls(from).includes(call));
        check(`frames: ${name}: still open`, !s.ended && !closeFrame(s));
        await unpaired(s, from);
      }
    }
  }

  // The load: 200 idle sockets and a slow client. A page load and a
  // pairing are answered at once, and the paired handset's calls reach the
  // module at once.
  {
    load = await holdLoad(port);
    await sleep(200);
    check('the load is held', load.idle.size === 200 && !load.slow.ended, `${load.idle.size} idle`);
    const page = await timedRequest(port, `GET / HTTP/1.1\r\nHost: ${host}\r\nConnection: close\r\n\r\n`);
    check('a page load under load', page.status === 200 && page.ms < PROMPT_MS, JSON.stringify(page));
    const paired = trace.length;
    const t0 = performance.now();
    const s = await pair();
    const pairing = performance.now() - t0;
    check('a pairing under load', statusOf(s) === 101 && pairing < PROMPT_MS, `${statusOf(s)} in ${pairing} ms`);
    const delays = [];
    for (let i = 0; i < 20; i++) {
      const from = trace.length;
      const call = `key 1 ${i % 2 ? 'up' : 'down'}`;
      const c0 = performance.now();
      s.socket.write(frame(1, call));
      await until(call, () => calls(from).includes(`handset: ${call}`));
      delays.push(performance.now() - c0);
    }
    check('the handset\'s calls under load', Math.max(...delays) < PROMPT_MS, delays.join(' '));
    console.log(`under load: page ${page.ms.toFixed(1)} ms, pairing ${pairing.toFixed(1)} ms, ` +
                `calls at most ${Math.max(...delays).toFixed(1)} ms`);
    await unpaired(s, paired);
    check('the slow client is still held', !load.slow.ended);
    load.drop();
    load = null;
  }

  server.kill('SIGTERM');
  const end = await exited;
  check('stops on SIGTERM', end.code === 0, JSON.stringify(end) + '\n' + tool.messages());
  check('no server errors', !tool.messages().includes('server:'), tool.messages());

  // IPv6, where the machine has it: the address in brackets, in the banner
  // and in the Host the page is served for.
  if (await new Promise((r) => { const probe = createServer().listen(0, '::1', () => probe.close(() => r(true))).on('error', () => r(false)); })) {
    const v6 = spawn(hostProgram, ['--serve', '[::1]:0', settings], {stdio: ['ignore', 'ignore', 'pipe']});
    let banner = '';
    v6.stderr.on('data', (d) => { banner += d; });
    const done = new Promise((r) => v6.on('exit', (code) => r(code)));
    try {
      const address = await until('the IPv6 address', () => (banner.match(/http:\/\/\[::1\]:\d+\/#[0-9a-f]{32}/) || [])[0]);
      const v6port = Number(new URL(address).port);
      for (const [h, want] of [[`[::1]:${v6port}`, 200], ['[::1]', 200], [`127.0.0.1:${v6port}`, 403]]) {
        const s = await open(v6port, '::1');
        s.socket.write(`GET / HTTP/1.1\r\nHost: ${h}\r\nConnection: close\r\n\r\n`);
        await until('the IPv6 answer', () => s.ended);
        check(`IPv6: page for ${h}`, statusOf(s) === want, head(s));
      }
    } finally {
      v6.kill('SIGTERM');
    }
    check('IPv6: stops', (await done) === 0, banner);
  } else {
    console.log('no IPv6 loopback here: the IPv6 rows are left out');
  }

  // The page's own test with the load held against every server it starts:
  // its host program is a stand-in that starts the real one and, once it
  // prints its address, opens the load against it.
  {
    const stand = join(work, 'inputmap-host');
    symlinkSync(join(dirname(resolve(hostProgram)), 'handset-page'), join(work, 'handset-page'));
    writeFileSync(stand, `#!${process.execPath}
// Picks the port of a --serve that asks for any (ADDR:0 or 0), so that the
// load can start at once, and leaves the tool's output to it unrelayed: the
// page test reads its trace and its messages as it would the tool's own.
const {spawn} = require('node:child_process');
const {createServer} = require('node:net');
const args = process.argv.slice(2);
const at = args.indexOf('--serve') + 1;
const real = ${JSON.stringify(resolve(hostProgram))};
if (at === 0) {
  const child = spawn(real, args, {stdio: 'inherit'});
  child.on('exit', (code) => process.exit(code ?? 128));
} else {
  const listen = args[at];
  const host = listen.includes(':') ? listen.slice(0, listen.lastIndexOf(':')) : '127.0.0.1';
  const probe = createServer().listen(0, host, async () => {
    const port = probe.address().port;
    probe.close();
    args[at] = listen.includes(':') ? host + ':' + port : String(port);
    const child = spawn(real, args, {stdio: 'inherit'});
    for (const signal of ['SIGTERM', 'SIGINT']) process.on(signal, () => child.kill(signal));
    const load = await (await import(${JSON.stringify(new URL('./load.mjs', import.meta.url).href)})).holdLoad(port, host);
    child.on('exit', (code) => { load.drop(); process.exit(code ?? 128); });
    if (child.exitCode !== null) { load.drop(); process.exit(child.exitCode); }
  });
}
`);
    chmodSync(stand, 0o755);
    const page = spawn(process.execPath, [pageTest, stand, settings], {stdio: ['ignore', 'pipe', 'inherit']});
    let out = '';
    page.stdout.on('data', (d) => { out += d; });
    const code = await new Promise((r) => page.on('exit', r));
    check('the page test under load', code === 0, out);
    console.log(out.trim().split('\n').at(-1));
  }
} catch (e) {
  fail(e);
} finally {
  if (load) load.drop();
  if (server.exitCode === null) server.kill('SIGKILL');
  rmSync(work, {recursive: true, force: true});
}
process.exit(finish());
