// The game on a touch screen: a pad and buttons over the black beside the
// picture (below it, upright), every finger on its own; the picture as large
// as the controls leave it; and the phone's own keyboard for a name. Every
// touch reaches the game as the key it stands for, through the same
// keyboard path as a real key, so the game, its records and its replays
// never know a finger from a key.
'use strict';

window.touch = (function () {
  const $ = (id) => document.getElementById(id);
  const root = document.documentElement;
  const canvas = $('canvas');
  const layer = $('touch');
  const pad = $('pad');
  const bar = $('bar');
  const entry = $('entry');
  const nameField = $('name');

  // What each control presses: the DOM key, its code (which SDL turns into
  // the scan code) and its old key code.
  const KEYS = {
    Left: ['ArrowLeft', 'ArrowLeft', 37],
    Right: ['ArrowRight', 'ArrowRight', 39],
    Up: ['ArrowUp', 'ArrowUp', 38],
    Down: ['ArrowDown', 'ArrowDown', 40],
    Fire: [' ', 'Space', 32],
    Jump: ['Control', 'ControlLeft', 17],
    Enter: ['Enter', 'Enter', 13],
    Esc: ['Escape', 'Escape', 27],
    Shift: ['Shift', 'ShiftLeft', 16],
    Backspace: ['Backspace', 'Backspace', 8],
  };
  // The characters a name can hold, as a US keyboard types them.
  const PLAIN = "1234567890-=qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./";
  const SHIFTED = '!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:"~|ZXCVBNM<>?';
  const CODES = [...'1234567890'].map((d) => 'Digit' + d).concat(
    ['Minus', 'Equal'], [...'QWERTYUIOP'].map((c) => 'Key' + c), ['BracketLeft', 'BracketRight'],
    [...'ASDFGHJKL'].map((c) => 'Key' + c), ['Semicolon', 'Quote', 'Backquote', 'Backslash'],
    [...'ZXCVBNM'].map((c) => 'Key' + c), ['Comma', 'Period', 'Slash']);
  const CHARS = { ' ': { key: ' ', code: 'Space', keyCode: 32, shift: false } };
  for (let i = 0; i < CODES.length; ++i) {
    const keyCode = CODES[i].startsWith('Key') ? CODES[i].charCodeAt(3) :
      CODES[i].startsWith('Digit') ? CODES[i].charCodeAt(5) : 0;
    CHARS[PLAIN[i]] = { key: PLAIN[i], code: CODES[i], keyCode, shift: false };
    CHARS[SHIFTED[i]] = { key: SHIFTED[i], code: CODES[i], keyCode, shift: true };
  }

  function send(key, code, keyCode, down) {
    window.dispatchEvent(new KeyboardEvent(down ? 'keydown' : 'keyup',
                                           { key, code, keyCode, which: keyCode, bubbles: true, cancelable: true }));
  }
  const press = (name, down) => send(...KEYS[name], down);

  // --- the player's settings, kept with the page ---------------------------

  const SETTINGS = 'bramblejack-touch';
  const settings = { size: 1, opacity: 0.5, left: false };
  try {
    Object.assign(settings, JSON.parse(localStorage.getItem(SETTINGS) || '{}'));
  } catch (e) {
    // A damaged setting is the default.
  }
  const clamp = (v, lo, hi, fallback) => (Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : fallback);
  settings.size = clamp(Number(settings.size), 0.6, 1.6, 1);
  settings.opacity = clamp(Number(settings.opacity), 0.15, 1, 0.5);
  settings.left = settings.left === true;
  function keepSettings() {
    try {
      localStorage.setItem(SETTINGS, JSON.stringify(settings));
    } catch (e) {
      // Storage may be off; the settings hold for this visit.
    }
  }
  $('touch-size').value = settings.size;
  $('touch-opacity').value = settings.opacity;
  $('touch-left').checked = settings.left;
  $('touch-size').addEventListener('input', (e) => {
    settings.size = Number(e.target.value);
    keepSettings();
    layout();
  });
  $('touch-opacity').addEventListener('input', (e) => {
    settings.opacity = Number(e.target.value);
    keepSettings();
    layout();
  });
  $('touch-left').addEventListener('change', (e) => {
    settings.left = e.target.checked;
    keepSettings();
    layout();
  });

  // --- where everything goes ----------------------------------------------

  let shown = false;
  // Whether the game's window is there to be told of a new canvas size.
  let gameWindow = false;

  const place = (el, x, y, w, h) => {
    el.style.left = x + 'px';
    el.style.top = y + 'px';
    el.style.width = w + 'px';
    if (h !== undefined) el.style.height = h + 'px';
  };

  // The game sizes its window from the canvas on a resize event, and draws
  // its picture at a whole-number scale in it. On a touch screen the canvas
  // is a whole-number multiple of 320x240 for the game, scaled on the page
  // to the space the controls leave, pixel for pixel (no blur). The browser's
  // own resize events are the page's: the game hears of one only when the
  // canvas is ready for it.
  function tellGame() {
    // A new size clears the canvas, and a game the page holds (under the
    // menu or the shared top ten, say) draws nothing until it goes on: what
    // it showed is put back, at the new size, until then.
    const ctx = window.Module && window.Module.held ? canvas.getContext('2d') : null;
    let kept = null;
    if (ctx && canvas.width > 0 && canvas.height > 0) {
      kept = document.createElement('canvas');
      kept.width = canvas.width;
      kept.height = canvas.height;
      kept.getContext('2d').drawImage(canvas, 0, 0);
    }
    const transform = canvas.style.transform;
    canvas.style.transform = 'none';
    window.dispatchEvent(new Event('resize'));
    canvas.style.transform = transform;
    if (kept) {
      const k = Math.min(canvas.width / kept.width, canvas.height / kept.height);
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(kept, (canvas.width - kept.width * k) / 2, (canvas.height - kept.height * k) / 2,
                    kept.width * k, kept.height * k);
    }
  }
  window.addEventListener('resize', (e) => {
    if (!e.isTrusted) return;
    e.stopImmediatePropagation();
    layout();
  }, true);

  // Whoever lays out more of the page around the picture, before it is measured.
  const before = [];

  function layout() {
    root.classList.toggle('touch', shown);
    for (const f of before) f();
    layer.hidden = !shown;
    if (!shown) {
      for (const el of [canvas, bar]) el.removeAttribute('style');
      if (gameWindow) tellGame();
      return;
    }
    const W = window.innerWidth;
    const H = window.innerHeight;
    const landscape = W >= H;
    // The pad's diameter: a thumb's reach, larger upright, where the
    // controls have the width of the screen below the picture.
    const u = Math.round((landscape ? H * 0.3 : W * 0.36) * settings.size);
    const gap = Math.max(8, Math.round(u * 0.08));
    const b = Math.round(u * 0.52);  // fire and jump
    const sw = Math.round((u - gap) / 2);  // Enter and Esc, side by side over a column
    const sh = Math.round(u * 0.26);
    const col = u + 2 * gap;
    let pw;
    let ph;
    let px;
    let py;
    let top;  // where the controls' area starts (upright: below the picture)
    if (landscape) {
      pw = Math.max(32, Math.min(W - 2 * col, (H * 4) / 3));
      ph = (pw * 3) / 4;
      py = (H - ph) / 2;
      top = 0;
    } else {
      const need = 3 * gap + sh + Math.max(u, 1.7 * b);
      pw = Math.max(32, Math.min(W, ((H - need) * 4) / 3));
      ph = (pw * 3) / 4;
      py = 0;
      top = Math.ceil(ph);
    }
    px = (W - pw) / 2;
    // The game's canvas: as many CSS pixels as a whole-number multiple of
    // its picture, near the screen's own pixels but at most three times
    // 320x240, for the cost of a frame.
    const k = Math.min(3, Math.max(1, Math.round((ph * (window.devicePixelRatio || 1)) / 240)));
    canvas.style.left = px + 'px';
    canvas.style.top = py + 'px';
    canvas.style.width = 320 * k + 'px';
    canvas.style.height = 240 * k + 'px';
    canvas.style.transform = `scale(${pw / (320 * k)})`;
    if (gameWindow) tellGame();

    // The pad on one side, the buttons on the other (mirrored for the
    // left hand), at the bottom where the thumbs are.
    const bottom = H - gap;
    const padSide = settings.left ? W - gap - u : gap;
    const near = (x, w) => (settings.left ? x : W - x - w);  // x from the buttons' edge
    place(pad, padSide, bottom - u, u, u);
    place($('fire'), near(gap, b), bottom - b, b, b);
    place($('jump'), near(gap + Math.round(b * 0.95), b), bottom - b - Math.round(b * 0.75), b, b);
    place($('esc'), near(gap, sw), top + gap, sw, sh);
    place($('enter'), near(2 * gap + sw, sw), top + gap, sw, sh);
    // The bar: the page's words and its menu, in the corner over the pad.
    const barWidth = landscape ? col : W - 3 * gap - 2 * sw - gap;
    place(bar, settings.left ? W - barWidth : 0, top, barWidth);
    bar.style.bottom = 'auto';
    bar.style.right = 'auto';
    layer.style.setProperty('--opacity', settings.opacity);
  }

  // --- fingers ----------------------------------------------------------

  const fingers = new Map();  // touch identifier -> { keys, pad }
  const held = new Map();     // key -> how many fingers hold it
  const NONE = { keys: [], pad: false };

  function hold(name, down) {
    const n = (held.get(name) || 0) + (down ? 1 : -1);
    if (n > 0) held.set(name, n);
    else held.delete(name);
    if (down ? n === 1 : n === 0) press(name, down);
  }

  // Every control held down lights up.
  function paint() {
    for (const el of layer.querySelectorAll('[data-key]')) el.classList.toggle('on', held.has(el.dataset.key));
    for (const dir of ['Up', 'Down', 'Left', 'Right']) {
      pad.querySelector('.' + dir.toLowerCase()).classList.toggle('on', held.has(dir));
    }
  }

  function setFinger(id, now) {
    const was = fingers.get(id) || NONE;
    for (const k of was.keys) if (!now.keys.includes(k)) hold(k, false);
    for (const k of now.keys) if (!was.keys.includes(k)) hold(k, true);
    if (now.keys.length > 0 || now.pad) fingers.set(id, now);
    else fingers.delete(id);
  }

  function releaseAll() {
    for (const id of [...fingers.keys()]) setFinger(id, NONE);
    paint();
  }

  // The keys under a finger: the pad by the direction from its middle (a
  // finger that began on it keeps it a little beyond its rim), else the
  // button under it.
  function keysAt(x, y, wasPad) {
    const r = pad.getBoundingClientRect();
    const radius = r.width / 2;
    const dx = x - (r.left + radius);
    const dy = y - (r.top + radius);
    const d = Math.hypot(dx, dy);
    if (d <= radius || (wasPad && d <= radius * 1.6)) {
      if (d < radius * 0.22) return { keys: [], pad: true };
      const a = (Math.atan2(-dy, dx) * 180) / Math.PI;  // 0 right, 90 up
      const keys = [];
      if (Math.abs(a) < 67.5) keys.push('Right');
      if (Math.abs(a) > 112.5) keys.push('Left');
      if (a > 22.5 && a < 157.5) keys.push('Up');
      if (a < -22.5 && a > -157.5) keys.push('Down');
      return { keys, pad: true };
    }
    const el = document.elementFromPoint(x, y);
    const control = el && el.closest('#touch [data-key]');
    return control ? { keys: [control.dataset.key], pad: false } : NONE;
  }

  const pagePart = (target) => target instanceof Element && target.closest('#menu, #entry, #over, #bar, #board');

  function onTouch(e) {
    if (e.type === 'touchstart' && !shown && !pagePart(e.target)) setShown(true);
    if (!shown) return;
    let ours = false;
    for (const t of e.changedTouches) {
      const was = fingers.get(t.identifier);
      const ended = e.type === 'touchend' || e.type === 'touchcancel';
      // A finger that came down on the page's own parts (over the controls,
      // as a panel may be) presses nothing of the game.
      const now = ended || (was === undefined && pagePart(t.target)) ? NONE :
        keysAt(t.clientX, t.clientY, was !== undefined && was.pad);
      if (was !== undefined || now.keys.length > 0 || now.pad) ours = true;
      setFinger(t.identifier, now);
    }
    paint();
    // No zoom, scroll, selection or mouse from a finger on the game.
    if ((ours || !pagePart(e.target)) && e.cancelable) e.preventDefault();
  }
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
    document.addEventListener(type, onTouch, { capture: true, passive: false });
  }
  document.addEventListener('contextmenu', (e) => {
    if (!pagePart(e.target)) e.preventDefault();
  });

  function setShown(on) {
    if (on === shown) return;
    if (!on) releaseAll();
    shown = on;
    layout();
    showEntry();
  }

  // A real key (not one of ours, nor one typed into the page's own fields)
  // puts the controls away.
  const typing = (e) => e.target instanceof HTMLInputElement;
  window.addEventListener('keydown', (e) => {
    if (e.target === nameField) {
      // The name goes to the game through the field, not twice (and the
      // game's own key handlers would cancel the typing).
      e.stopPropagation();
      return;
    }
    if (e.isTrusted && shown && !typing(e)) setShown(false);
  }, true);
  for (const type of ['keypress', 'keyup']) {
    window.addEventListener(type, (e) => {
      if (e.target === nameField) e.stopPropagation();
    }, true);
  }

  // --- typing a name ----------------------------------------------------

  let entryOpen = false;
  let sent = '';      // what the game has been handed of the name
  const queue = [];   // characters, 'Backspace' and 'Enter', one a press
  let up = null;      // what goes up at the next tick

  function showEntry() {
    const want = entryOpen && shown;
    if (want === !entry.hidden) return;
    entry.hidden = !want;
    if (want) {
      nameField.value = sent;
      nameField.focus();
    } else {
      nameField.blur();
    }
  }

  function onTextEntry(open, maxLength) {
    entryOpen = open;
    // Whatever is still to type goes with the prompt (Esc may close it):
    // its letters must not reach the game as keys of another screen.
    sent = '';
    queue.length = 0;
    if (open) {
      nameField.maxLength = maxLength;
      nameField.value = '';
    }
    showEntry();
  }

  nameField.addEventListener('input', () => {
    const max = nameField.maxLength > 0 ? nameField.maxLength : 8;
    const value = [...nameField.value].filter((c) => CHARS[c] !== undefined).join('').slice(0, max);
    if (value !== nameField.value) nameField.value = value;
    let same = 0;
    while (same < sent.length && same < value.length && sent[same] === value[same]) ++same;
    for (let i = sent.length; i > same; --i) queue.push('Backspace');
    for (const c of value.slice(same)) queue.push(c);
    sent = value;
  });
  entry.addEventListener('submit', (e) => {
    e.preventDefault();
    queue.push('Enter');
  });

  // The game takes one key a tick, and sees a character only between its
  // press and its release: each goes down at one tick and up at the next.
  function typeNext() {
    if (up !== null) {
      for (const [key, code, keyCode] of up) send(key, code, keyCode, false);
      up = null;
      return;
    }
    const next = queue.shift();
    if (next === undefined) return;
    const c = CHARS[next];
    const keys = c ? [[c.key, c.code, c.keyCode]] : [KEYS[next]];
    if (c && c.shift) keys.unshift(KEYS.Shift);
    for (const [key, code, keyCode] of keys) send(key, code, keyCode, true);
    up = keys.reverse();
  }

  // --- every tick of the game -------------------------------------------

  function onTick() {
    if (!gameWindow) {
      // The game's window is made by now: it takes the canvas as laid out.
      gameWindow = true;
      if (shown) tellGame();
    }
    typeNext();
    // A controller's button puts the controls away, as a key does.
    if (shown && navigator.getGamepads) {
      for (const p of navigator.getGamepads()) {
        if (p && p.buttons.some((button) => button.pressed)) {
          setShown(false);
          break;
        }
      }
    }
  }

  // A phone or tablet shows the controls from the start.
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) setShown(true);
  else layout();

  return {
    onTick,
    onTextEntry,
    shown: () => shown,
    // The page lets go of every finger when it holds the game.
    releaseAll,
    relayout: layout,
    beforeLayout: (f) => before.push(f),
  };
})();
