// Puts the site together: copies the built page and its files into the site
// folder, names the build after what it holds, and stamps that name into the
// page's addresses of its files and into the service worker.
//   node site.mjs SITE_DIR SW_TEMPLATE [FILE...]
// With no FILE, the site folder as it stands is stamped again (a site
// changed after it was built, such as a test's second build).
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';

const [site, template, ...files] = process.argv.slice(2);
if (!site || !template) {
  console.error('usage: node site.mjs SITE_DIR SW_TEMPLATE [FILE...]');
  process.exit(2);
}
mkdirSync(site, { recursive: true });
for (const file of files) copyFileSync(file, join(site, basename(file)));
// The compressed copies of an earlier build (tools/web/compress.sh makes
// them again): left, they would be another build's page.
const present = new Set(readdirSync(site));
for (const name of present) {
  const copyOf = name.replace(/\.(gz|br)$/, '');
  if (copyOf !== name && present.has(copyOf)) rmSync(join(site, name), { force: true });
}

// The licence and notices are served for reading, not kept for playing
// offline: the worker leaves them to the network.
const UNKEPT = new Set(['LICENSE.txt', 'NOTICES.txt']);
// Every file the site serves but the worker itself and those, the page first.
const names = readdirSync(site)
  .filter((name) => name !== 'sw.js' && !UNKEPT.has(name) && !name.startsWith('.') && statSync(join(site, name)).isFile())
  .sort((a, b) => (a === 'index.html' ? -1 : b === 'index.html' ? 1 : a < b ? -1 : a > b ? 1 : 0));
if (names[0] !== 'index.html') {
  console.error(`site.mjs: no index.html in ${site}`);
  process.exit(1);
}

// The page as built, without a stamp of an earlier run.
const STAMP = /(\b(?:src|href)="(?!https?:|\/\/)[^"?#]+)\?v=[0-9a-f]*"/g;
const BUILD_META = /<meta name="bramblejack-build" content="[0-9a-f]*">/;
const page = readFileSync(join(site, 'index.html'), 'utf8').replace(STAMP, '$1"')
  .replace(BUILD_META, '<meta name="bramblejack-build" content="">');
if (!BUILD_META.test(page)) {
  console.error('site.mjs: index.html has no <meta name="bramblejack-build">');
  process.exit(1);
}

const hash = createHash('sha256');
for (const name of names) {
  hash.update(name + '\0');
  hash.update(name === 'index.html' ? page : readFileSync(join(site, name)));
  hash.update('\0');
}
const build = hash.digest('hex').slice(0, 16);

// Every address of a file of the site in the page asks for this build's.
const local = new Set(names);
const stamped = page
  .replace(/(\b(?:src|href)=")([^"?#]+)"/g, (all, start, path) => (local.has(path) ? `${start}${path}?v=${build}"` : all))
  .replace(BUILD_META, `<meta name="bramblejack-build" content="${build}">`);
writeFileSync(join(site, 'index.html'), stamped);

const worker = readFileSync(template, 'utf8')
  .replace("'@BUILD@'", JSON.stringify(build))
  .replace('@FILES@', JSON.stringify(names));
if (!worker.includes(JSON.stringify(build))) {
  console.error(`site.mjs: ${template} has no '@BUILD@'`);
  process.exit(1);
}
writeFileSync(join(site, 'sw.js'), worker);
console.log(`site.mjs: build ${build}, ${names.length} files`);
