// How long a touch on the handset page takes to reach the module, for a
// finger's start, moves and end: from the moment the browser hands the touch
// to the page (the step a touch screen's event takes too, found in
// Chromium's trace) to the host tool's line of the call on its standard
// output. Both are on the monotonic clock. A touch through
// Input.dispatchTouchEvent first waits for the page's next frame, which no
// touch screen does; that figure is printed too, for comparison. Figures to
// read, not limits a loaded machine could miss: it fails only on an absurd
// time or a touch that never arrives.
//   node latency_test.mjs HOST-PROGRAM SETTINGS.xml [TOUCHES]
import {spawn} from 'node:child_process';
import {launch} from './harness.mjs';

const [hostProgram, settings, touchesArg] = process.argv.slice(2);
const touches = Number(touchesArg) || 150;
const absurdMs = 500;
const phases = [['start', 'touchStart', 0, 'TOUCH_START_EVENT'], ['move', 'touchMove', 1, 'TOUCH_MOVE_EVENT'],
                ['end', 'touchEnd', 3, 'TOUCH_END_EVENT']];

const nowUs = () => Number(process.hrtime.bigint() / 1000n);
const server = spawn(hostProgram, ['--serve', '127.0.0.1:0', settings], {stdio: ['ignore', 'pipe', 'pipe']});
let messages = '', rest = '';
let waiting = null;  // the touch line waited for: its phase and what to call when it comes
server.stdout.on('data', (d) => {
  const at = nowUs();
  const lines = (rest + d).split('\n');
  rest = lines.pop();
  for (const line of lines) {
    const fields = line.split(' ');
    if (waiting && fields[1] === 'touch' && fields[5] === String(waiting.phase)) {
      const {resolve} = waiting;
      waiting = null;
      resolve(at);
    }
  }
});
server.stderr.on('data', (d) => { messages += d; });

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
function touchLine(phase, ms = 5000) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { waiting = null; reject(new Error(`no touch of phase ${phase} within ${ms} ms\n${messages}`)); }, ms);
    waiting = {phase, resolve: (at) => { clearTimeout(timer); resolve(at); }};
  });
}
const ms = (us) => (us / 1000).toFixed(1);
function figures(samples, from) {
  return phases.map(([name]) => {
    const sorted = samples.filter((s) => s.name === name).map((s) => s.arrived - s[from]).sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    return {name, p50: at(0.5), p99: at(0.99), max: sorted.at(-1)};
  });
}
const line = (list) => list.map((f) => `${f.name} p50 ${ms(f.p50)} p99 ${ms(f.p99)}`).join(', ');

let browser, failed = false;
try {
  let url;
  for (const end = Date.now() + 5000; !url && Date.now() < end; await sleep(20))
    url = (messages.match(/http:\/\/127\.0\.0\.1:\d+\/#[0-9a-f]{32}/) || [])[0];
  if (!url) throw new Error(`no page address\n${messages}`);

  browser = await launch();
  const page = await browser.newPage();
  await page.setViewport({width: 360, height: 740, isMobile: true, hasTouch: true});
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
  await page.goto(url);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'connected' &&
                                   document.querySelectorAll('#buttons .key').length > 0);
  const field = await page.$eval('#field', (n) => { const r = n.getBoundingClientRect(); return {left: r.left, top: r.top}; });

  // Each touch as soon as the one before has arrived: a short tap or a
  // finger that moves, somewhere off the pads.
  await page.tracing.start({categories: ['latencyInfo']});
  const samples = [];
  for (let i = 0; i < touches; i++) {
    const x = field.left + 250 + (i % 7) * 10, y = field.top + 120 + (i % 5) * 10;
    const points = [[{x, y, id: 1}], [{x: x + 15, y: y + 5, id: 1}], []];
    for (const [k, [name, type, phase]] of phases.entries()) {
      const arrived = touchLine(phase);
      const sent = nowUs();
      await cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points[k]});
      samples.push({name, sent, arrived: await arrived});
    }
    await sleep(10 + (i % 3) * 10);
  }
  const trace = JSON.parse(new TextDecoder().decode(await page.tracing.stop()));

  // The browser's step of handing each touch to the page, in order.
  const handed = Object.fromEntries(phases.map(([name, , , inputType]) => [name, (trace.traceEvents || trace)
    .filter((e) => e.name === 'LatencyInfo.Flow' && e.args?.chrome_latency_info?.step === 'STEP_SEND_INPUT_EVENT_UI' &&
                   e.args.chrome_latency_info.input_type === inputType)
    .map((e) => e.ts).sort((a, b) => a - b)]));
  for (const s of samples) s.handed = handed[s.name].find((ts) => ts >= s.sent && ts <= s.arrived);

  const throughCdp = figures(samples, 'sent');
  if (samples.every((s) => s.handed !== undefined)) {
    const own = figures(samples, 'handed');
    console.log(`touch latency: ${line(own)} ms (${touches} touches, from the browser's touch to the module's call)`);
    if (own.some((f) => f.max > absurdMs * 1000)) {
      failed = true;
      console.log(`FAIL a touch took longer than ${absurdMs} ms`);
    }
  } else {
    console.log('touch latency: not measured, Chromium\'s trace holds no step of handing a touch to the page');
  }
  console.log(`touch latency through CDP: ${line(throughCdp)} ms (each touch waits for the page's next frame first)`);
  if (throughCdp.some((f) => f.max > absurdMs * 1000)) {
    failed = true;
    console.log(`FAIL a touch through CDP took longer than ${absurdMs} ms`);
  }
} catch (e) {
  failed = true;
  console.log(`FAIL ${e.stack || e}`);
} finally {
  if (browser) await browser.close().catch(() => {});
  server.kill('SIGTERM');
}
process.exit(failed ? 1 : 0);
