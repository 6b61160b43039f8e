// How long the page takes to seek to the end of a replay: the page opened
// with ?replay=RECORD&at=END (END the record's last tick), RUNS times, in
// headless Chromium. Prints, for each run, the time from the page's
// navigation to the game ready to run, from there to the hold at END, and
// the ticks a second of that run.
//   node measure_seek.mjs URL RECORD [RUNS]
// RECORD is the record's address, relative to URL. PUPPETEER is the folder
// puppeteer-core is installed in.
import { createRequire } from 'node:module';
import { join } from 'node:path';

const [url, record, runs = '3'] = process.argv.slice(2);
const puppeteer = createRequire(join(process.env.PUPPETEER, 'package.json'))('puppeteer-core');

const text = await (await fetch(new URL(record, url))).text();
let end = 0;
for (const m of text.matchAll(/^[ \t]*(\d+)[ \t]/gm)) end = Math.max(end, Number(m[1]));

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-proxy-server'],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800 });
  for (let i = 0; i < Number(runs); ++i) {
    await page.goto(new URL(`index.html?replay=${encodeURIComponent(record)}&at=${end}`, url).href);
    await page.waitForFunction((t) => window.viewer && window.viewer.state().ticks === t &&
                                      typeof window.Module.release === 'function',
                               { timeout: 600000, polling: 20 }, end);
    const s = await page.evaluate(() => window.viewer.state());
    const ready = s.startedAt / 1000;
    const run = (s.reachedAt - s.startedAt) / 1000;
    console.log(`run ${i + 1}: to tick ${end} (${(end / 70 / 60).toFixed(1)} min of play): the game ready after ` +
                `${ready.toFixed(2)} s, at the end ${run.toFixed(2)} s later: ${Math.round(end / run)} ticks a second`);
  }
} finally {
  await browser.close();
}
