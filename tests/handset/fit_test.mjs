// The handset page fits its view to the screen: on a phone held either way,
// every button lies wholly in the visible part of its panel, the panel on the
// screen, and every pad, the mouse pad among
// them, wholly inside the touch field.
//   node fit_test.mjs HOST-PROGRAM SETTINGS.xml...
import {launch, serve, tally} from './harness.mjs';

const [hostProgram, ...settingsFiles] = process.argv.slice(2);
const screens = [[360, 640], [640, 360], [412, 915], [915, 412]];
const {check, fail, finish} = tally('handset page fit');

// What lies outside where it must be, in CSS pixels (1 px of rounding allowed).
function outside() {
  const off = (r, box) => r.left < box.left - 1 || r.top < box.top - 1 || r.right > box.right + 1 || r.bottom > box.bottom + 1;
  const show = (r) => `${Math.round(r.left)},${Math.round(r.top)} to ${Math.round(r.right)},${Math.round(r.bottom)}`;
  const screen = {left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight};
  const field = document.getElementById('field').getBoundingClientRect();
  const panel = document.getElementById('panel').getBoundingClientRect();
  const found = [];
  if (off(panel, screen)) found.push(`the panel at ${show(panel)}`);
  const edit = document.getElementById('edit').getBoundingClientRect();
  if (off(edit, panel)) found.push(`the edit button at ${show(edit)}`);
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
  browser = await launch();
  for (const settings of settingsFiles) {
    const host = serve(hostProgram, settings);
    try {
      const url = await host.address();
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
      await host.stop();
    }
  }
} catch (e) {
  fail(e);
} finally {
  if (browser) await browser.close().catch(() => {});
}
process.exit(finish());
