// Layouts made on the phone, in headless Chromium against inputmap-host
// --serve on a copy of a settings file: an edit on disk redraws the page and
// the new layout presses its keys; a pad dragged in the editor and saved
// changes that pad's Origin in the file and nothing else; a save that brings
// a problem is written and reported while the running settings stay; the
// editor previews a macro text as --macro plays it.
//   node editor_test.mjs HOST-PROGRAM SETTINGS.xml
import {copyFileSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {launch, serve, sleep, tally} from './harness.mjs';

const [hostProgram, original] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'editor-'));
const settings = join(work, 'layout.xml');
copyFileSync(original, settings);
const {check, fail, finish} = tally('handset page editor');

const host = serve(hostProgram, settings, {cwd: work});
const {trace, until} = host;
const reloads = () => trace.filter((l) => l === 'settings reloaded').length;

let browser;
try {
  const url = await host.address();
  browser = await launch();
  const page = await browser.newPage();
  await page.setViewport({width: 360, height: 740, isMobile: true, hasTouch: true});
  const cdp = await page.createCDPSession();
  await page.goto(url);
  await page.waitForFunction(() => document.querySelectorAll('#buttons .key').length === 2);
  const field = await page.$eval('#field', (n) => { const r = n.getBoundingClientRect(); return {left: r.left, top: r.top}; });
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points});
  const at = (x, y) => ({x: field.left + x, y: field.top + y, id: 1});
  async function drag(from, to) {
    await touch('touchStart', [at(...from)]);
    for (let i = 1; i <= 4; i++) {
      await touch('touchMove', [at(from[0] + (to[0] - from[0]) * i / 4, from[1] + (to[1] - from[1]) * i / 4)]);
    }
    await touch('touchEnd', []);
  }
  async function tapButton(code) {
    const c = await page.$eval(`#buttons .key[data-code="${code}"]`, (n) => {
      const r = n.getBoundingClientRect();
      return {x: r.left + r.width / 2, y: r.top + r.height / 2};
    });
    await touch('touchStart', [{...c, id: 2}]);
    await touch('touchEnd', []);
  }
  const buttonText = (code) => page.$eval(`#buttons .key[data-code="${code}"]`, (n) => n.firstChild.textContent);

  // Edited on disk, as an editor saves: a new file renamed over the old one.
  {
    const text = readFileSync(settings, 'utf8').replace('<Key index="1">jump</Key>', '<Key index="1">save</Key>');
    writeFileSync(`${settings}.tmp`, text);
    renameSync(`${settings}.tmp`, settings);
    await until('the reload', () => reloads() === 1);
    await page.waitForFunction(() => document.querySelector('#buttons .key[data-code="1"]').firstChild.textContent === 'save');
    check('an edit on disk redraws the page', (await buttonText(1)) === 'save');
    const from = trace.length;
    await tapButton(1);
    await until('the new key', () => trace.slice(from).includes('keybd_event vk=0x53 scan=0x1f flags=0x0'));
    check('the reloaded layout presses the new key', true);
  }

  // The editor: a pad dragged and saved moves that pad's Origin in the file.
  const before = readFileSync(settings, 'utf8');
  {
    await page.click('#edit');
    const calls = trace.filter((l) => l.startsWith('handset: touch')).length;
    await drag([100, 100], [110, 105]);
    check('a drag in the editor reaches no module', trace.filter((l) => l.startsWith('handset: touch')).length === calls);
    await page.click('#save');
    await until('the reload of the save', () => reloads() === 2);
    const after = readFileSync(settings, 'utf8');
    check('the save changes only the pad\'s Origin', after === before.replace('<Origin>100,100</Origin>', '<Origin>110,105</Origin>'),
          after);
    check('the old file is kept', readFileSync(`${settings}.bak`, 'utf8') === before);
    await page.waitForFunction(() => document.getElementById('editor').hidden);
    check('the editor closes on the reload', true);
  }

  // A save that brings a problem: written, reported, not applied.
  {
    const saved = readFileSync(settings, 'utf8');
    const reported = await page.$eval('#problems', (n) => Number(n.dataset.reloads || 0));
    await page.click('#edit');
    await drag([110, 105], [260, 60]);
    await page.click('#save');
    await page.waitForFunction((n) => Number(document.getElementById('problems').dataset.reloads) > n, {}, reported);
    const shown = await page.$eval('#problems', (n) => ({applied: n.dataset.applied, text: n.textContent}));
    check('an overlap is reported', shown.applied === 'false' && /overlaps/.test(shown.text), JSON.stringify(shown));
    check('the file holds what was saved', readFileSync(settings, 'utf8') === saved.replace('<Origin>110,105</Origin>', '<Origin>260,60</Origin>'));
    await sleep(300);
    check('the running settings stay', reloads() === 2 && /was not applied/.test(host.messages()), host.messages().slice(-400));
  }

  // SCREENSHOT=FILE: the editor as the README shows it.
  if (process.env.SCREENSHOT) {
    await page.setViewport({width: 412, height: 915, isMobile: true, hasTouch: true});
    await page.$eval('#panel', (n) => n.scrollTo(0, 0));
    await page.screenshot({path: process.env.SCREENSHOT});
  }

  // A macro text previewed by the host tool's interpreter.
  {
    await page.type('#key-content', 'ab');
    await page.click('#preview');
    await page.waitForFunction(() => /vk=0x42/.test(document.getElementById('preview-out').textContent));
    const text = await page.$eval('#preview-out', (n) => n.textContent);
    check('a macro text previewed', text.startsWith('keybd_event vk=0x41 scan=0x1e flags=0x0'), text);
  }
} catch (e) {
  fail(e);
} finally {
  if (browser) await browser.close().catch(() => {});
  await host.stop();
  rmSync(work, {recursive: true, force: true});
}
process.exit(finish());
