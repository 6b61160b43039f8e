// One way to drive the page in each browser engine the tests use: Chromium
// and Firefox through puppeteer-core (Firefox over WebDriver BiDi), WebKit's
// MiniBrowser through WebKitWebDriver (classic WebDriver, plain HTTP). Each
// gives the same few verbs: go to a page, run a function in it, wait for
// one to come true, press keys, click, and take a screenshot.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { writeFileSync } from 'node:fs';
import { launch, sleep } from './common.mjs';

export async function openEngine(engine, work) {
  if (engine === 'webkit') return openWebKit(work);
  return openPuppeteer(engine, work);
}

async function openPuppeteer(engine, work) {
  const browser = await launch(work, engine);
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800 });
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(e.message || String(e)));
  return {
    name: engine,
    pageErrors,
    goto: (url) => page.goto(url),
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    async waitFor(fn, ms, ...args) {
      await page.waitForFunction(fn, { timeout: ms, polling: 50 }, ...args);
    },
    async key(key, ms = 80) {
      await page.keyboard.down(key);
      await sleep(ms);
      await page.keyboard.up(key);
    },
    click: (selector) => page.click(selector),
    screenshot: (path) => page.screenshot({ path }),
    close: () => browser.close(),
  };
}

// --- WebKit ---------------------------------------------------------------

const WEBDRIVER_KEYS = { Enter: '\uE007', Escape: '\uE00C', F10: '\uE03A', ArrowLeft: '\uE012',
                         ArrowRight: '\uE014', ArrowUp: '\uE013', ArrowDown: '\uE015', ' ': ' ', Space: ' ' };

function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

async function openWebKit(work) {
  const port = await freePort();
  const driver = spawn(process.env.WEBKIT_WEBDRIVER || 'WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'],
                       { stdio: ['ignore', 'pipe', 'pipe'] });
  let driverSaid = '';
  driver.stdout.on('data', (d) => { driverSaid += d; });
  driver.stderr.on('data', (d) => { driverSaid += d; });
  // What the driver and the browser said, for a run that fails.
  process.on('exit', (code) => {
    if (code !== 0 && driverSaid) console.log('WebKitWebDriver and MiniBrowser said:\n' + driverSaid.slice(-4000));
  });
  const base = `http://127.0.0.1:${port}`;
  async function call(method, path, body) {
    const r = await fetch(base + path, {
      method, headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await r.json();
    if (!r.ok) throw new Error(`WebDriver ${method} ${path}: ${JSON.stringify(answer.value).slice(0, 400)}`);
    return answer.value;
  }
  let session = null;
  for (let tries = 0; session === null; ++tries) {
    try {
      session = (await call('POST', '/session', {
        capabilities: {
          alwaysMatch: {
            'webkitgtk:browserOptions': {
              binary: process.env.MINIBROWSER,
              args: ['--automation'],
            },
          },
        },
      })).sessionId;
    } catch (e) {
      if (tries >= 100 || driver.exitCode !== null) {
        driver.kill();
        throw new Error(`WebKitWebDriver gave no session (${e.message}): ${driverSaid}`);
      }
      await sleep(100);
    }
  }
  const s = `/session/${session}`;
  await call('POST', s + '/window/rect', { width: 1000, height: 800 }).catch(() => {});
  // A function and its arguments, run in the page (an async one awaited).
  const evaluate = (fn, ...args) => call('POST', s + '/execute/async', {
    script: `const done = arguments[arguments.length - 1];
             Promise.resolve((${fn}).apply(null, Array.from(arguments).slice(0, -1)))
               .then(done, (e) => done({ __thrown: String(e && e.stack || e) }));`,
    args,
  }).then((v) => {
    if (v && typeof v === 'object' && '__thrown' in v) throw new Error(v.__thrown);
    return v;
  });
  return {
    name: 'webkit',
    pageErrors: [],
    goto: (url) => call('POST', s + '/url', { url }),
    evaluate,
    async waitFor(fn, ms, ...args) {
      const until = Date.now() + ms;
      for (;;) {
        let ok = false;
        try {
          ok = await evaluate(fn, ...args);
        } catch (e) {
          // The page between two documents: look again.
        }
        if (ok) return;
        if (Date.now() > until) throw new Error(`not within ${ms / 1000} s: ${fn}`);
        await sleep(50);
      }
    },
    async key(key, ms = 80) {
      const value = WEBDRIVER_KEYS[key] || key;
      await call('POST', s + '/actions', {
        actions: [{ type: 'key', id: 'keys', actions: [{ type: 'keyDown', value }, { type: 'pause', duration: ms },
                                                        { type: 'keyUp', value }] }],
      });
    },
    async click(selector) {
      const el = await call('POST', s + '/element', { using: 'css selector', value: selector });
      await call('POST', `${s}/element/${Object.values(el)[0]}/click`, {});
    },
    async screenshot(path) {
      writeFileSync(path, Buffer.from(await call('GET', s + '/screenshot'), 'base64'));
    },
    async close() {
      await call('DELETE', s).catch(() => {});
      driver.kill();
    },
  };
}
