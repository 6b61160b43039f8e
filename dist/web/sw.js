// The page's service worker: it keeps the whole site of one build, so that
// once visited the game starts and plays with the network off. The cache is
// named after the build (stamped in below when the site is built), and the
// page asks for each of its build's files with the build in the address
// (index.js?v=BUILD): a file of this build comes from this cache, a file of
// any other build from the network, so no page ever mixes two builds.
'use strict';

const BUILD = '@BUILD@';
const FILES = @FILES@;
const CACHE = 'bramblejack-' + BUILD;
// The page itself comes from the network when it answers, so a new build is
// seen at the next visit; a network that doesn't answer this soon is off.
const NETWORK_WAIT_MS = 4000;

const here = (file) => new URL(file, self.registration.scope).href;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Under their plain names, whichever build's address asks for them.
    await Promise.all(FILES.map(async (file) => {
      const answer = await fetch(here(file) + '?v=' + BUILD, { cache: 'no-cache' });
      if (!answer.ok) throw new Error(file + ': ' + answer.status);
      await cache.put(here(file), answer);
    }));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('bramblejack-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

function fromNetwork(request, ms) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no answer')), ms);
    fetch(request).then((answer) => {
      clearTimeout(timer);
      resolve(answer);
    }, (error) => {
      clearTimeout(timer);
      reject(error);
    });
  });
}

async function kept(url) {
  const cache = await caches.open(CACHE);
  return cache.match(url, { ignoreSearch: true });
}

async function page(request) {
  try {
    const answer = await fromNetwork(request, NETWORK_WAIT_MS);
    if (answer.ok) return answer;
    return (await kept(here('index.html'))) || answer;
  } catch (error) {
    const copy = await kept(here('index.html'));
    if (copy) return copy;
    throw error;
  }
}

async function file(request, url) {
  const build = url.searchParams.get('v');
  if (build === null || build === BUILD) {
    const copy = await kept(url.origin + url.pathname);
    if (copy) return copy;
  }
  return fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  // The shared top ten's API (a board serving this site) changes with every
  // game sent: always the network's, never kept.
  if (url.pathname.includes('/api/')) return;
  if (request.mode === 'navigate') {
    event.respondWith(page(request));
  } else if (FILES.some((f) => here(f) === url.origin + url.pathname)) {
    event.respondWith(file(request, url));
  }
  // Anything else (a replay named in the address) is the network's.
});
