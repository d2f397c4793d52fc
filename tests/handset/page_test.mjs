// The handset page in headless Chromium against inputmap-host --serve:
// buttons, a drag across the direction pad, taps on the mouse pad, tilt
// samples and a view switch reach the module as their calls; a wrong token,
// a second handset and malformed or oversized messages are refused; closing
// the page lets go of what is held; the recorded session replays; only the
// page's own files are served; it listens on 127.0.0.1 unless told otherwise.
//   node page_test.mjs HOST-PROGRAM SETTINGS.xml
import {spawn, spawnSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {connect} from 'node:net';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {launch, serve, sleep, tally} from './harness.mjs';

const [hostProgram, settings] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'handset-'));
const recordFile = join(work, 'recorded.session');
const G = 9.80665;

const {check, fail, finish} = tally('handset page');

// The host tool, its trace (standard output) and its messages (standard error).
const host = serve(hostProgram, settings, {args: ['--record', recordFile], waitMs: 5000});
const {child: server, trace, exited, until} = host;


// A request as written, and the whole answer.
function rawHttp(port, request) {
  return new Promise((resolve, reject) => {
    const socket = connect(port, '127.0.0.1', () => socket.end(request));
    let answer = '';
    socket.setTimeout(5000, () => socket.destroy(new Error('no answer')));
    socket.on('data', (d) => { answer += d; });
    socket.on('end', () => resolve(answer));
    socket.on('error', reject);
  });
}
// Whether anything listens there.
function listening(host, port) {
  return new Promise((resolve) => {
    const socket = connect(port, host, () => { socket.destroy(); resolve(true); });
    socket.on('error', () => resolve(false));
  });
}
// Trace lines after a mark, for checks of what one step caused.
const mark = () => trace.length;
const since = (from) => trace.slice(from);
const calls = (from) => since(from).filter((l) => l.startsWith('handset: '));
const touchCalls = (from) => since(from).filter((l) => l.startsWith('handset: touch '));
const has = (from, line) => since(from).includes(line);
// The index of each line in order after from, or -1.
function inOrder(from, lines) {
  let at = from;
  for (const l of lines) {
    at = trace.indexOf(l, at);
    if (at < 0) return -1;
    at++;
  }
  return at;
}
const touchPoints = (line) => line.slice('handset: touch '.length).split(' ; ').map((p) => {
  const [id, x, y, phase, tap, time] = p.split(' ').map(Number);
  return {id, x, y, phase, tap, time};
});

let browser;
try {
  const url = await until('the page address', () => (host.messages().match(/http:\/\/127\.0\.0\.1:\d+\/#[0-9a-f]{32}/) || [])[0]);
  const origin = new URL(url).origin;
  const token = url.split('#')[1];
  // The address comes first; the QR code and the closing line follow it.
  await until('the whole banner', () => host.messages().includes("Open it in the handset's browser."));
  check('banner has a QR code', /[\u2580\u2584\u2588]{20}/.test(host.messages()), host.messages());

  browser = await launch();
  await browser.defaultBrowserContext().overridePermissions(origin, ['accelerometer', 'gyroscope']);

  // A phone: touch input, device motion from the sensor overrides, and a
  // count of the vibrations asked for. Motion starts with the page's first
  // touch (it listens again then), so the sensors are in place before it.
  async function phone(address) {
    const page = await browser.newPage();
    await page.setViewport({width: 360, height: 740, isMobile: true, hasTouch: true});
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
    await page.evaluateOnNewDocument(() => {
      window.vibrations = 0;
      Object.defineProperty(navigator, 'vibrate', {value: () => { window.vibrations++; return true; }});
    });
    await page.goto(address);
    for (const type of ['accelerometer', 'linear-acceleration', 'gravity', 'gyroscope']) {
      await cdp.send('Emulation.setSensorOverrideEnabled', {enabled: true, type});
      await cdp.send('Emulation.setSensorOverrideReadings', {type, reading: {xyz: {x: 0, y: 0, z: type === 'accelerometer' || type === 'gravity' ? G : 0}}});
    }
    return {page, cdp};
  }
  function tilt(cdp, x, y, z) {
    return cdp.send('Emulation.setSensorOverrideReadings', {type: 'accelerometer', reading: {xyz: {x, y, z}}});
  }
  const status = (page) => page.$eval('#status', (n) => n.textContent);

  // A wrong token: refused before the WebSocket handshake, nothing reaches the module.
  {
    const from = mark();
    const {page} = await phone(`${origin}/#${'0'.repeat(32)}`);
    const shown = await until('the refusal', () => /refused a handset from 127\.0\.0\.1: wrong or missing pairing token/.test(host.messages()));
    check('wrong token refused', shown);
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('refused'));
    check('wrong token reaches nothing', calls(from).length === 0, calls(from).join('\n'));
    await page.close();
  }

  // The paired handset.
  const {page, cdp} = await phone(url);
  await page.waitForFunction(() => document.querySelectorAll('#buttons .key').length === 2);
  check('connected', (await status(page)) === 'connected', await status(page));
  const field = await page.$eval('#field', (n) => { const r = n.getBoundingClientRect(); return {left: r.left, top: r.top}; });
  check('drawn at the settings\' scale', (await page.$eval('#pads g', (g) => g.getAttribute('transform'))) === 'scale(1)');
  check('pads drawn', (await page.$$eval('#pads circle', (n) => n.length)) === 2 &&
                      (await page.$$eval('#pads rect', (n) => n.length)) === 3);
  // The view as the settings lay it out: the buttons with their key names
  // and codes, the pads at their origins and sizes with their keys' names.
  const drawn = () => page.evaluate(() => {
    const attrs = (n, names) => names.map((a) => n.getAttribute(a)).map((v) => (isNaN(Number(v)) ? v : Number(v)));
    return {
      buttons: [...document.querySelectorAll('#buttons .key')].map((n) => [n.firstChild.textContent, n.querySelector('small').textContent]),
      circles: [...document.querySelectorAll('#pads circle')].map((n) => attrs(n, ['cx', 'cy', 'r', 'class'])),
      rects: [...document.querySelectorAll('#pads rect')].map((n) => attrs(n, ['x', 'y', 'width', 'height', 'class'])),
      labels: [...document.querySelectorAll('#pads text')].map((n) => n.textContent),
    };
  });
  {
    const got = await drawn();
    const want = {
      // Keys with a Label show it in place of their name.
      buttons: [['Jump!', '1'], ['toMenu', '9']],
      circles: [[100, 100, 80, 'pad'], [100, 100, 15, 'dead']],
      // The mouse pad, the two-way pad and the dead zone between its halves.
      rects: [[0, 200, 360, 200, 'mouse'], [200, 30, 150, 60, 'pad'], [265, 30, 19, 60, 'dead']],
      labels: ['mouse pad', '\u25C0 prev', 'next \u25B6', '\u25B2 up', '\u25BC down', '\u25C0', 'steer left', '\u25B6', 'right'],
    };
    check('the view as laid out', JSON.stringify(got) === JSON.stringify(want), JSON.stringify(got));
  }
  const at = (x, y) => ({x: field.left + x, y: field.top + y});
  // A finger anywhere on the screen, pads and mouse pad among them, lands on
  // the low-latency surface, so that its moves are not held for a frame
  // (latency_test.mjs prints what that takes).
  {
    const points = [[100, 100], [300, 60], [180, 300], [5, 5]].map(([x, y]) => at(x, y));
    const landed = await page.evaluate((ps) => ps.map(({x, y}) => {
      const n = document.elementFromPoint(x, y);
      return n && n.id === 'surface' && n.getContext('2d').getContextAttributes().desynchronized;
    }), points);
    check('touches land on the low-latency surface', landed.every((v) => v === true), JSON.stringify(landed));
  }
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points});
  async function buttonCentre(code) {
    return page.$eval(`#buttons .key[data-code="${code}"]`, (n) => {
      const r = n.getBoundingClientRect();
      return {x: r.left + r.width / 2, y: r.top + r.height / 2};
    });
  }
  async function pressButton(code, id = 20) {
    await touch('touchStart', [{...(await buttonCentre(code)), id}]);
  }
  async function releaseButton() {
    await touch('touchEnd', []);
  }

  // A button: its code down and up; the key's vibration reaches the page.
  {
    const from = mark();
    await pressButton(1);
    await releaseButton();
    await until('the button\'s release', () => has(from, 'keybd_event vk=0x20 scan=0x39 flags=0x2'));
    check('button press and release', inOrder(from, ['handset: key 1 down', 'vibrate', 'keybd_event vk=0x20 scan=0x39 flags=0x0',
                                                     'handset: key 1 up', 'keybd_event vk=0x20 scan=0x39 flags=0x2']) > 0,
          since(from).join('\n'));
    await page.waitForFunction(() => window.vibrations === 1);
    check('vibration reaches the page', true);
  }

  // A finger across the direction pad: begins right of the centre, slides
  // further right, up and off the pad, and lifts.
  {
    const from = mark();
    const path = [[130, 100], [160, 100], [100, 40], [100, 5]];
    await touch('touchStart', [{...at(...path[0]), id: 1}]);
    for (const p of path.slice(1)) await touch('touchMove', [{...at(...p), id: 1}]);
    await touch('touchEnd', []);
    const lines = await until('the drag\'s end', () => {
      const c = touchCalls(from);
      return c.length === 5 && c;
    });
    const points = lines.map(touchPoints);
    const got = points.map((p) => p.map(({x, y, phase, tap}) => [x, y, phase, tap]));
    const want = [[[130, 100, 0, 1]], [[160, 100, 1, 1]], [[100, 40, 1, 1]], [[100, 5, 1, 1]], [[100, 5, 3, 1]]];
    check('drag across the direction pad', JSON.stringify(got) === JSON.stringify(want), lines.join('\n'));
    const ids = new Set(points.map((p) => p[0].id));
    const times = points.map((p) => p[0].time);
    check('one finger, times in order', ids.size === 1 && times.every((t, i) => i === 0 || t >= times[i - 1]), lines.join('\n'));
  }

  // Two quick taps on the mouse pad: the second one's tap count is 2.
  {
    await sleep(400);  // not a second tap of the drag
    const from = mark();
    await touch('touchStart', [{...at(180, 300), id: 2}]);
    await touch('touchEnd', []);
    await touch('touchStart', [{...at(182, 301), id: 3}]);
    await touch('touchEnd', []);
    const lines = await until('the taps', () => {
      const c = touchCalls(from);
      return c.length === 4 && c;
    });
    const got = lines.map(touchPoints).map(([p]) => [p.x, p.y, p.phase, p.tap]);
    check('taps on the mouse pad', JSON.stringify(got) === JSON.stringify([[180, 300, 0, 1], [180, 300, 3, 1], [182, 301, 0, 2], [182, 301, 3, 2]]),
          lines.join('\n'));
  }

  // Two fingers: the one that came first stays the first record, still
  // while the other moves.
  {
    await sleep(400);
    const from = mark();
    await touch('touchStart', [{...at(70, 100), id: 4}]);
    await touch('touchStart', [{...at(70, 100), id: 4}, {...at(200, 300), id: 5}]);
    await touch('touchMove', [{...at(70, 100), id: 4}, {...at(210, 300), id: 5}]);
    await touch('touchEnd', [{...at(210, 300), id: 5}]);
    await touch('touchEnd', []);
    const lines = await until('the two fingers', () => {
      const c = touchCalls(from);
      return c.length === 5 && c;
    });
    const got = lines.map(touchPoints).map((ps) => ps.map((p) => [p.x, p.y, p.phase]));
    const want = [[[70, 100, 0]], [[70, 100, 2], [200, 300, 0]], [[70, 100, 2], [210, 300, 1]],
                  [[70, 100, 2], [210, 300, 3]], [[70, 100, 3]]];
    check('two fingers', JSON.stringify(got) === JSON.stringify(want), lines.join('\n'));
  }

  // Leaning the phone left by 30 degrees: samples in g (the browser rounds
  // its readings to 0.1 m/s²), and the tilt's key.
  {
    const samples = (from) => since(from).filter((l) => l.startsWith('handset: acc ')).map((l) => l.split(' ').slice(2).map(Number));
    const near = (v, want) => v.every((x, i) => Math.abs(x - want[i]) < 0.01);
    check('samples at rest', samples(0).length > 0 && samples(0).every((v) => near(v, [0, 0, 1])), samples(0).slice(0, 3).join('\n'));
    const from = mark();
    await tilt(cdp, -G * 0.5, 0, G * Math.sqrt(0.75));
    await until('the tilt\'s key', () => has(from, 'keybd_event vk=0x54 scan=0x14 flags=0x0'));
    check('tilt samples in g', samples(from).some((v) => near(v, [-0.5, 0, 0.866])), samples(from).slice(0, 3).join('\n'));
    // The view binds an accelerometer setting: the page shows the tilt.
    const shown = await page.$eval('#tilt', (n) => ({hidden: n.hidden, side: Number(n.dataset.side), text: n.textContent}));
    check('tilt shown', !shown.hidden && shown.side === -30, JSON.stringify(shown));
    const back = mark();
    await tilt(cdp, 0, 0, G);
    await until('the phone at rest', () => samples(back).some((v) => near(v, [0, 0, 1])));
  }

  // A view switch: the module pauses until the page has drawn the new view
  // and says so; then the new view's buttons work.
  {
    let from = mark();
    await pressButton(9);
    await releaseButton();
    await page.waitForFunction(() => document.getElementById('view-name').textContent === 'Menu');
    const menu = await drawn();
    check('the new view drawn', JSON.stringify(menu) === JSON.stringify({buttons: [['save', '1'], ['toPlay', '9']], circles: [], rects: [], labels: []}),
          JSON.stringify(menu));
    await until('the end of the switch', () => has(from, 'handset: event 3 2'));
    check('switch reported once drawn', inOrder(from, ['handset: key 9 down', 'setHandsetView 1', 'handset: event 3 2']) > 0,
          since(from).join('\n'));
    from = mark();
    await pressButton(1);
    await releaseButton();
    await until('the new view\'s key', () => has(from, 'keybd_event vk=0x53 scan=0x1f flags=0x2'));
    check('new view\'s button', inOrder(from, ['handset: key 1 down', 'keybd_event vk=0x53 scan=0x1f flags=0x0']) > 0);
    from = mark();
    await pressButton(9);
    await releaseButton();
    await until('the way back', () => inOrder(from, ['setHandsetView 0', 'handset: event 3 2']) > 0);
    await page.waitForFunction(() => document.getElementById('view-name').textContent === 'Play');
  }

  // Closing the page while a button and a finger are held: the disconnect
  // event lets go of the button and of the direction pad's key.
  {
    const from = mark();
    await pressButton(1, 30);
    await touch('touchStart', [{...(await buttonCentre(1)), id: 30}, {...at(130, 100), id: 31}]);
    await until('the held button', () => has(from, 'keybd_event vk=0x20 scan=0x39 flags=0x0'));
    await until('the held pad key', () => has(from, 'keybd_event vk=0x27 scan=0x4d flags=0x1'));
    await page.close();
    await until('the release', () => inOrder(from, ['handset: event 2 0', 'MODULE: DISCONNECT',
                                                    'keybd_event vk=0x20 scan=0x39 flags=0x2']) > 0);
    check('closing the page lets go', true);
    const after = trace.indexOf('MODULE: DISCONNECT', from);
    check('closing the page lets go of the pad key', trace.indexOf('keybd_event vk=0x27 scan=0x4d flags=0x3', after) > after,
          since(from).join('\n'));
    check('no release from the page', !calls(from).includes('handset: key 1 up'), calls(from).join('\n'));
  }

  // Raw connections from a page of the same origin without a token (it
  // connects nowhere by itself).
  const probe = await browser.newPage();
  await probe.goto(`${origin}/`);
  check('no token, no connection', (await status(probe)).startsWith('no pairing token'));
  // Opens a connection, sends the messages, and answers how it ended.
  const exchange = (messagesToSend, keepOpen = false) => probe.evaluate((address, sends, keep) => new Promise((resolve) => {
    const ws = new WebSocket(address);
    ws.binaryType = 'arraybuffer';
    const got = [];
    ws.onmessage = (e) => got.push(JSON.parse(e.data).type);
    ws.onopen = () => {
      for (const m of sends) ws.send(m.binary ? new Uint8Array(m.binary) : m);
      if (keep) window.held = ws, resolve({open: true, got});
    };
    ws.onclose = (e) => resolve({code: e.code, reason: e.reason, got});
  }), `${origin.replace('http', 'ws')}/handset?token=${token}`, messagesToSend, keepOpen);

  {
    const from = mark();
    const first = await exchange(['key 1 down'], true);
    check('layout first', first.open);
    const second = await exchange([]);
    check('one handset at a time', second.code === 1008 && second.reason === 'another handset is connected', JSON.stringify(second));
    const ended = await probe.evaluate(() => new Promise((resolve) => {
      window.held.onclose = (e) => resolve({code: e.code, reason: e.reason});
      window.held.send('touch 1 40000 0 0 1 0');
    }));
    check('out-of-range field refused', ended.code === 1008 && ended.reason === 'malformed message: bad x \'40000\'', JSON.stringify(ended));
    await until('the refused handset\'s disconnect', () => has(from, 'handset: event 2 0'));
    check('only the good call reached the module', JSON.stringify(calls(from)) === JSON.stringify(['handset: key 1 down', 'handset: event 2 0']),
          calls(from).join('\n'));
    check('a clear message', host.messages().includes('closed the handset\'s connection: malformed message: bad x \'40000\''), host.messages());
  }
  {
    const from = mark();
    const many = Array.from({length: 256}, (_, i) => `${i} 1 1 1 0 0`).join(' ; ');
    const refusals = [
      ['x'.repeat(5000), 1009, 'oversized message: 5000 bytes (at most 4096)'],
      ['wait 10', 1008, 'malformed message: \'wait\' is no call of the handset'],
      ['window Report', 1008, 'malformed message: \'window\' is no call of the handset'],
      ['acc nan 0 0', 1008, 'malformed message: a sample that is not a finite number'],
      ['key 70000 down', 1008, 'malformed message: bad key code \'70000\''],
      ['key 1 down # up', 1008, 'malformed message: a message is one line of printable ASCII without \'#\''],
      ['key 1 down\nkey 2 down', 1008, 'malformed message: a message is one line of printable ASCII without \'#\''],
      ['event 3', 1008, 'malformed message: expected: event TYPE ARG'],
      ['touch 1 2 3 256', 1008, 'malformed message: bad phase \'256\''],
      [`touch ${many}`, 1008, 'malformed message: more than 255 touch points in one call'],
      ['', 1008, 'malformed message: an empty message'],
      [{binary: [1, 2, 3]}, 1008, 'malformed message: only whole text messages are read'],
    ];
    for (const [message, code, reason] of refusals) {
      const got = await exchange([message]);
      check(`refused: ${reason}`, got.code === code && got.reason === reason, JSON.stringify(got));
    }
    await until('their disconnects', () => calls(from).length === refusals.length);
    check('nothing malformed reached the module', calls(from).every((l) => l === 'handset: event 2 0'), calls(from).join('\n'));
  }
  // The pairing token exactly, as token=: anything else is refused before
  // the handshake, and nothing reaches the module.
  {
    const from = mark();
    const refused = () => (host.messages().match(/wrong or missing pairing token/g) || []).length;
    const before = refused();
    const queries = ['', '?token=', `?token=${token.slice(0, 31)}`, `?token=${token}0`, `?token=${token.toUpperCase()}`,
                     `?tok=${token}`, `?token=${token.slice(0, 16)}%00${token.slice(16)}`];
    for (const query of queries) {
      const got = await probe.evaluate((address) => new Promise((resolve) => {
        const ws = new WebSocket(address);
        ws.onopen = () => resolve({open: true});
        ws.onclose = (e) => resolve({open: false, code: e.code});
      }), `${origin.replace('http', 'ws')}/handset${query}`);
      check(`token refused: '${query}'`, !got.open && got.code === 1006, JSON.stringify(got));
    }
    await until('the refusals', () => refused() - before === queries.length);
    check('refused tokens reach nothing', calls(from).length === 0, calls(from).join('\n'));
  }
  await probe.close();

  // The page's own three files and nothing else, whatever the path says:
  // each answer is a file of the page (a request whose path decodes to one
  // of its names), an error, or none at all (a request in absolute form).
  {
    const port = Number(new URL(origin).port);
    const pageFile = (name) => readFileSync(join(dirname(hostProgram), 'handset-page', name), 'utf8');
    const requests = [
      ['GET /', 'index.html'], ['GET /handset.js', 'handset.js'], ['GET /handset%2ecss', 'handset.css'],
      ['GET /handset.js%00.png', 'handset.js'], ['HEAD /handset.css', ''],
      ['GET /../../../../../../etc/passwd', 404], ['GET /%2e%2e/%2e%2e/%2e%2e/%2e%2e/etc/passwd', 404],
      ['GET /..%2f..%2f..%2f..%2fetc%2fpasswd', 404], ['GET /handset.js/../../../../../etc/passwd', 404],
      ['GET //etc/passwd', 404], ['GET /..\\..\\..\\etc\\passwd', 404], ['GET /./handset.js', 404],
      ['GET /index.html', 404], ['GET /handset-page/handset.js', 404], ['GET /serve.cpp', 404], ['GET /handset', 404],
      ['GET ../../../../etc/passwd', 400], ['GET http://127.0.0.1/../../../../etc/passwd', null], ['POST /', 405],
    ];
    for (const [line, want] of requests) {
      const got = await rawHttp(port, `${line} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
      const status = Number((got.match(/^HTTP\/1\.[01] (\d{3})/) || [])[1]) || null;
      const body = got.slice(got.indexOf('\r\n\r\n') + 4);
      const ok = typeof want === 'string' ? status === 200 && body === (want ? pageFile(want) : '') : status === want;
      check(`served: ${line}`, ok && !got.includes('root:'), got.slice(0, 300));
    }
  }
  await browser.close();
  browser = null;

  // Ctrl-C or SIGTERM: the module stops.
  server.kill('SIGTERM');
  const end = await exited;
  check('stops on SIGTERM', end.code === 0, JSON.stringify(end) + '\n' + host.messages());
  check('module stopped', trace.at(-1) === 'Call Mod_Exit', trace.slice(-5).join('\n'));
  check('no server errors', !host.messages().includes('server:'), host.messages());

  // The recorded session replays the same calls: the same trace, but for the
  // tilt's key, whose count follows real time.
  const replay = spawnSync(hostProgram, ['--virtual-time', settings, recordFile], {encoding: 'utf8'});
  const comparable = (lines) => lines.filter((l) => l && !l.startsWith('handset: ') && !l.includes('vk=0x54 '));
  const live = comparable(trace), replayed = comparable(replay.stdout.split('\n'));
  check('replay runs', replay.status === 0, replay.stderr);
  check('replay matches', JSON.stringify(live) === JSON.stringify(replayed),
        `live:\n${live.join('\n')}\nreplayed:\n${replayed.join('\n')}`);
  check('recorded every call', readFileSync(recordFile, 'utf8').split('\n').filter((l) => /^(key|touch|acc|event) /.test(l)).length ===
                               trace.filter((l) => l.startsWith('handset: ')).length);

  // Where it listens: 127.0.0.1 unless an address is given, and only there
  // (127.0.0.2 is loopback too, but another address).
  for (const [listen, host, elsewhere] of [['0', '127.0.0.1', '127.0.0.2'], ['127.0.0.2:0', '127.0.0.2', '127.0.0.1']]) {
    const other = spawn(hostProgram, ['--serve', listen, settings], {stdio: ['ignore', 'ignore', 'pipe']});
    let banner = '';
    other.stderr.on('data', (d) => { banner += d; });
    const done = new Promise((resolve) => other.on('exit', (code) => resolve(code)));
    try {
      const address = await until(`the address of --serve ${listen}`, () => (banner.match(/http:\/\/[0-9.]+:\d+\/#[0-9a-f]{32}/) || [])[0]);
      const {hostname, port} = new URL(address);
      check(`--serve ${listen} prints ${host}`, hostname === host, banner);
      check(`--serve ${listen} listens on ${host}`, await listening(host, Number(port)));
      check(`--serve ${listen} not on ${elsewhere}`, !(await listening(elsewhere, Number(port))));
    } finally {
      other.kill('SIGTERM');
    }
    check(`--serve ${listen} stops`, (await done) === 0, banner);
  }
} catch (e) {
  fail(e);
} finally {
  if (browser) await browser.close().catch(() => {});
  if (server.exitCode === null) server.kill('SIGKILL');
  rmSync(work, {recursive: true, force: true});
}
process.exit(finish());
