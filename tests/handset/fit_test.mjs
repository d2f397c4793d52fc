// The handset page fits its view to the screen: on a phone held either way,
// every button lies wholly in the visible part of its panel, the panel on the
// screen, and every pad, the mouse pad among
// them, wholly inside the touch field.
//   node fit_test.mjs HOST-PROGRAM SETTINGS.xml...
import {spawn} from 'node:child_process';
import puppeteer from 'puppeteer-core';

const [hostProgram, ...settingsFiles] = process.argv.slice(2);
const screens = [[360, 640], [640, 360], [412, 915], [915, 412]];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let passed = 0, failed = 0;
function check(name, ok, detail = '') {
  if (ok) {
    passed++;
  } else {
    failed++;
    console.log(`FAIL ${name}${detail ? `\n${detail}` : ''}`);
  }
}

// Serves one settings file; answers the paired page's address and a stop.
async function serve(settings) {
  const server = spawn(hostProgram, ['--serve', '127.0.0.1:0', settings], {stdio: ['ignore', 'ignore', 'pipe']});
  let messages = '';
  server.stderr.on('data', (d) => { messages += d; });
  for (const end = Date.now() + 5000; Date.now() < end; await sleep(20)) {
    const url = (messages.match(/http:\/\/127\.0\.0\.1:\d+\/#[0-9a-f]{32}/) || [])[0];
    if (url) return {url, stop: () => server.kill('SIGTERM')};
  }
  server.kill('SIGKILL');
  throw new Error(`no page address from --serve ${settings}:\n${messages}`);
}

// What lies outside where it must be, in CSS pixels (1 px of rounding allowed).
function outside() {
  const off = (r, box) => r.left < box.left - 1 || r.top < box.top - 1 || r.right > box.right + 1 || r.bottom > box.bottom + 1;
  const show = (r) => `${Math.round(r.left)},${Math.round(r.top)} to ${Math.round(r.right)},${Math.round(r.bottom)}`;
  const screen = {left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight};
  const field = document.getElementById('field').getBoundingClientRect();
  const panel = document.getElementById('panel').getBoundingClientRect();
  const found = [];
  if (off(panel, screen)) found.push(`the panel at ${show(panel)}`);
  for (const key of document.querySelectorAll('#buttons .key')) {
    const r = key.getBoundingClientRect();
    if (off(r, panel)) found.push(`button ${key.dataset.code} at ${show(r)} (panel ${show(panel)})`);
  }
  for (const shape of document.querySelectorAll('#pads g > circle, #pads g > rect')) {
    const r = shape.getBoundingClientRect();
    if (off(r, field)) found.push(`${shape.getAttribute('class')} ${shape.tagName} at ${show(r)} (field ${show(field)})`);
  }
  return found;
}

let browser;
try {
  browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
  for (const settings of settingsFiles) {
    const {url, stop} = await serve(settings);
    try {
      for (const [width, height] of screens) {
        const page = await browser.newPage();
        await page.setViewport({width, height, isMobile: true, hasTouch: true});
        await page.goto(url);
        await page.waitForFunction(() => document.getElementById('status').textContent === 'connected');
        await page.waitForFunction(() => document.querySelector('#pads g') !== null);
        const name = `${settings.split('/').pop()} at ${width}x${height}`;
        const found = await page.evaluate(outside);
        check(name, found.length === 0, found.join('\n'));
        await page.close();
      }
    } finally {
      stop();
    }
  }
} catch (e) {
  failed++;
  console.log(`FAIL ${e.stack || e}`);
} finally {
  if (browser) await browser.close().catch(() => {});
}
console.log(`handset page fit: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
