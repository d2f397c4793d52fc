// What the handset page's browser tests share: their tally of checks, the
// host tool serving a settings file with its output collected, and headless
// Chromium.
import {spawn} from 'node:child_process';
import puppeteer from 'puppeteer-core';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Checks counted, failures printed as they come; finish() prints the tally
// and answers the exit status.
export function tally(title) {
  let passed = 0, failed = 0;
  return {
    check(name, ok, detail = '') {
      if (ok) {
        passed++;
      } else {
        failed++;
        console.log(`FAIL ${name}${detail ? `\n${detail}` : ''}`);
      }
    },
    fail(error) {
      failed++;
      console.log(`FAIL ${error.stack || error}`);
    },
    finish() {
      console.log(`${title}: ${passed} passed, ${failed} failed`);
      return failed === 0 ? 0 : 1;
    },
  };
}

// inputmap-host --serve on 127.0.0.1 and a free port: its standard output
// as lines (trace), its standard error as text (messages()).
export function serve(program, settings, {args = [], cwd, waitMs = 8000, pollMs = 20} = {}) {
  const child = spawn(program, ['--serve', '127.0.0.1:0', ...args, settings], {cwd, stdio: ['ignore', 'pipe', 'pipe']});
  const trace = [];
  let rest = '', messages = '';
  child.stdout.on('data', (d) => {
    const lines = (rest + d).split('\n');
    rest = lines.pop();
    trace.push(...lines);
  });
  child.stderr.on('data', (d) => { messages += d; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({code, signal})));
  const host = {
    child,
    trace,
    exited,
    messages: () => messages,
    // Polls test until it answers something true; throws after ms.
    async until(what, test, ms = waitMs) {
      for (const end = Date.now() + ms; Date.now() < end; await sleep(pollMs)) {
        const v = test();
        if (v) return v;
      }
      throw new Error(`timed out waiting for ${what}\n--- trace:\n${trace.slice(-30).join('\n')}\n--- messages:\n${messages}`);
    },
    // The page's address with its pairing token, once printed.
    address: () => host.until('the page address', () => (messages.match(/http:\/\/127\.0\.0\.1:\d+\/#[0-9a-f]{32}/) || [])[0]),
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      return exited;
    },
  };
  return host;
}

// Debian's Chromium, headless (without its sandbox when run as root, which
// it refuses otherwise).
export function launch() {
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
}
