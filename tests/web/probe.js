// Loaded by the engine tests before the page's own scripts: every uncaught
// exception and rejected promise on the page, and a screen wake lock that
// only counts who holds it (window.probe). With ?no-fullscreen in the
// address the browser has no Fullscreen API, as Safari on an iPhone.
'use strict';
window.probe = { errors: [], awake: 0, taken: 0 };
window.addEventListener('error', (e) => {
  window.probe.errors.push('uncaught: ' + (e.error && e.error.stack ? e.error.stack : e.message));
});
window.addEventListener('unhandledrejection', (e) => {
  window.probe.errors.push('unhandled rejection: ' + (e.reason && e.reason.stack ? e.reason.stack : e.reason));
});
Object.defineProperty(Navigator.prototype, 'wakeLock', {
  configurable: true,
  get: () => ({
    request(type) {
      if (type !== 'screen') return Promise.reject(new TypeError('not a wake lock type: ' + type));
      if (document.hidden) return Promise.reject(new DOMException('the page is hidden', 'NotAllowedError'));
      const sentinel = new EventTarget();
      sentinel.type = type;
      sentinel.released = false;
      sentinel.release = () => {
        if (!sentinel.released) {
          sentinel.released = true;
          --window.probe.awake;
          sentinel.dispatchEvent(new Event('release'));
        }
        return Promise.resolve();
      };
      ++window.probe.awake;
      ++window.probe.taken;
      return Promise.resolve(sentinel);
    },
  }),
});
if (new URLSearchParams(location.search).has('no-fullscreen')) {
  Object.defineProperty(Document.prototype, 'fullscreenEnabled', { configurable: true, get: () => undefined });
  delete Element.prototype.requestFullscreen;
}
