// The page's pace in headless Chromium: the game's ticks and the frames it
// draws into the canvas against the wall clock, over SECONDS after the page
// has started. Prints the rate, how far the ticks stray from 70 a second at
// worst and at the end, and the frames drawn a second. With NETWORK (a link
// as DevTools names it: "Fast 3G", "Slow 3G", "Fast 4G"), the page comes
// over that link, throttled, to a browser that has never seen it, and it
// prints first when the game's first tick came, counted from the start of
// the page's navigation, and what the visit downloaded to get there (the
// service worker kept out: the page gets every file over the link).
//   node measure_page.mjs URL SECONDS [NETWORK]
// PUPPETEER is the folder puppeteer-core is installed in.
import { createRequire } from 'node:module';
import { join } from 'node:path';

const [url, seconds = '30', network] = process.argv.slice(2);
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
  if (network) {
    const link = puppeteer.PredefinedNetworkConditions[network];
    if (!link) throw new Error(`No such network: ${network} (try one of ${Object.keys(puppeteer.PredefinedNetworkConditions)})`);
    await page.emulateNetworkConditions(link);
    // Chromium holds the page's requests to the link, not its service
    // worker's: a worker installing at full speed would fill the cache with
    // the files the page is waiting for. It is never registered, and every
    // file comes over the link to the page.
    await page.evaluateOnNewDocument(() => {
      ServiceWorkerContainer.prototype.register = () => new Promise(() => {});
    });
    await page.goto(url);
    const first = await page.waitForFunction(() => window.Module && Module.ticks >= 1 && performance.now(),
                                             { polling: 10, timeout: 300000 });
    const at = await first.jsonValue();
    const files = await page.evaluate(() => performance.getEntriesByType('navigation').concat(
      performance.getEntriesByType('resource')).map((r) => ({
      name: new URL(r.name).pathname.replace(/^.*\//, '') || '/', sent: r.transferSize, size: r.decodedBodySize,
      coding: r.encodedBodySize < r.decodedBodySize ? 'compressed' : 'as it is',
    })));
    const sent = files.reduce((n, f) => n + f.sent, 0);
    console.log(`${network} (${link.download} bytes/s down, ${link.latency} ms latency): the first tick ` +
                `${(at / 1000).toFixed(2)} s after the navigation started; ${files.length} files, ${sent} bytes ` +
                `with their headers (${files.reduce((n, f) => n + f.size, 0)} decoded):`);
    for (const f of files) console.log(`  ${f.name}: ${f.sent} bytes for ${f.size} (${f.coding})`);
    // The pace below is the game's, not the link's.
    await page.emulateNetworkConditions(null);
  } else {
    await page.goto(url);
  }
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
