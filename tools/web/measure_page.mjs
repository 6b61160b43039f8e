// The page's pace in headless Chromium: the game's ticks and the frames it
// draws into the canvas against the wall clock, over SECONDS after the page
// has started. Prints the rate, how far the ticks stray from 70 a second at
// worst and at the end, and the frames drawn a second.
//   node measure_page.mjs URL SECONDS
// PUPPETEER is the folder puppeteer-core is installed in.
import { createRequire } from 'node:module';
import { join } from 'node:path';

const [url, seconds = '30'] = process.argv.slice(2);
const puppeteer = createRequire(join(process.env.PUPPETEER, 'package.json'))('puppeteer-core');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-proxy-server'],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800 });
  // Every picture the game hands the canvas.
  await page.evaluateOnNewDocument(() => {
    window.drawn = 0;
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...a) {
      ++window.drawn;
      return put.apply(this, a);
    };
  });
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.ticks > 70, { timeout: 120000 });
  const now = () => page.evaluate(() => ({ t: performance.now(), ticks: Module.ticks, drawn: window.drawn }));
  const first = await now();
  let worst = 0;
  let last = first;
  const end = first.t + Number(seconds) * 1000;
  while (last.t < end) {
    await sleep(250);
    last = await now();
    const want = ((last.t - first.t) * 70) / 1000;
    const off = last.ticks - first.ticks - want;
    worst = Math.max(worst, Math.abs(off));
  }
  const s = (last.t - first.t) / 1000;
  const ticks = last.ticks - first.ticks;
  console.log(`${s.toFixed(1)} s from tick ${first.ticks}: ${ticks} ticks, ${(ticks / s).toFixed(2)} a second;` +
              ` off 70 a second by ${(ticks - s * 70).toFixed(1)} ticks at the end, ${worst.toFixed(1)} at worst;` +
              ` ${((last.drawn - first.drawn) / s).toFixed(1)} frames drawn a second (a frame the same as the last is not drawn again)`);
} finally {
  await browser.close();
}
