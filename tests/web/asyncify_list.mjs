// Which functions of the page must Asyncify instrument: those that can be on
// the stack when the game waits for the browser. Read from the page's wasm
// linked without Asyncify and with its function names (--profiling-funcs):
// the imports that wait (emscripten_sleep, the page's hold, fsync on the
// player's storage), then every function that calls one of those, directly
// or through a function pointer or virtual call whose type matches one of
// them in the table, and so on up to main. Prints the names, one a line,
// sorted: the list the page is linked with (dist/web/asyncify.txt).
//   node asyncify_list.mjs WASM
import { readFileSync } from 'node:fs';

const WAITING_IMPORTS = new Set(['emscripten_sleep', 'wait_for_page', '__wasi_fd_sync']);
// SDL's spin lock sleeps only while another thread holds the lock: the page
// has one thread, so it never does.
const NEVER_WAIT = new Set(['SDL_AtomicLock']);

const b = readFileSync(process.argv[2]);
let at = 8;
function u() {
  let r = 0;
  let s = 0;
  let x;
  do {
    x = b[at++];
    r += (x & 127) * 2 ** s;
    s += 7;
  } while (x & 128);
  return r;
}
const skipLeb = () => { while (b[at++] & 128); };

const types = [];        // index: "params->results"
const funcType = [];     // function index (imports first): type index
let imports = 0;
const names = new Map();
const importName = new Map();
const table = new Set(); // functions that an indirect call can reach
const bodies = [];       // [start, end] of each defined function's code
function valtypes() {
  const n = u();
  const t = [];
  for (let i = 0; i < n; ++i) t.push(b[at++]);
  return t.join(',');
}
function limits() {
  const f = b[at++];
  u();
  if (f & 1) u();
}
function constExpr() {
  // i32.const N end, or global.get N end (the only forms emscripten writes).
  const op = b[at++];
  if (op === 0x41) u();
  else if (op === 0x23) u();
  else if (op === 0xd2) u();
  if (b[at++] !== 0x0b) throw new Error('an initialiser we do not read');
}

while (at < b.length) {
  const id = b[at++];
  const len = u();
  const end = at + len;
  if (id === 1) {
    const n = u();
    for (let i = 0; i < n; ++i) {
      if (b[at++] !== 0x60) throw new Error('not a function type');
      types.push(valtypes() + '->' + valtypes());
    }
  } else if (id === 2) {
    const n = u();
    for (let i = 0; i < n; ++i) {
      let l = u();
      at += l;
      l = u();
      const field = b.toString('utf8', at, at + l);
      at += l;
      const kind = b[at++];
      if (kind === 0) {
        importName.set(imports, field);
        funcType[imports++] = u();
      } else if (kind === 1) {
        at++;
        limits();
      } else if (kind === 2) {
        limits();
      } else {
        at += 2;
      }
    }
  } else if (id === 3) {
    const n = u();
    for (let i = 0; i < n; ++i) funcType[imports + i] = u();
  } else if (id === 9) {
    const n = u();
    for (let i = 0; i < n; ++i) {
      const flags = u();
      if (flags !== 0) throw new Error('an element segment we do not read');
      constExpr();
      const m = u();
      for (let j = 0; j < m; ++j) table.add(u());
    }
  } else if (id === 10) {
    const n = u();
    for (let i = 0; i < n; ++i) {
      const l = u();
      bodies.push([at, at + l]);
      at += l;
    }
  } else if (id === 0) {
    const nl = u();
    const name = b.toString('utf8', at, at + nl);
    at += nl;
    if (name === 'name') {
      while (at < end) {
        const sid = b[at++];
        const sl = u();
        const se = at + sl;
        if (sid === 1) {
          const n = u();
          for (let i = 0; i < n; ++i) {
            const idx = u();
            const l = u();
            names.set(idx, b.toString('utf8', at, at + l));
            at += l;
          }
        }
        at = se;
      }
    }
  }
  at = end;
}
if (names.size === 0) throw new Error('no function names: link with --profiling-funcs');

// The calls in each function's code: direct ones by callee, indirect ones
// by type. Every instruction is read for its immediates.
const direct = new Map();   // caller: Set of callees
const indirect = new Map(); // caller: Set of type indices
function scan(index, [start, stop]) {
  at = start;
  const groups = u();
  for (let g = 0; g < groups; ++g) {
    u();
    at++;
  }
  const calls = new Set();
  const viaTable = new Set();
  const memarg = () => { u(); u(); };
  while (at < stop) {
    const op = b[at++];
    if (op === 0x02 || op === 0x03 || op === 0x04) {
      const bt = b[at];
      if (bt === 0x40 || bt === 0x7f || bt === 0x7e || bt === 0x7d || bt === 0x7c || bt === 0x7b || bt === 0x70 ||
          bt === 0x6f) {
        at++;
      } else {
        u();
      }
    } else if (op === 0x0c || op === 0x0d) {
      u();
    } else if (op === 0x0e) {
      const n = u();
      for (let i = 0; i <= n; ++i) u();
    } else if (op === 0x10) {
      calls.add(u());
    } else if (op === 0x11) {
      viaTable.add(u());
      u();
    } else if (op === 0x12) {
      calls.add(u());
    } else if (op === 0x13) {
      viaTable.add(u());
      u();
    } else if (op === 0x1c) {
      const n = u();
      at += n;
    } else if (op >= 0x20 && op <= 0x26) {
      u();
    } else if (op >= 0x28 && op <= 0x3e) {
      memarg();
    } else if (op === 0x3f || op === 0x40) {
      at++;
    } else if (op === 0x41 || op === 0x42) {
      skipLeb();
    } else if (op === 0x43) {
      at += 4;
    } else if (op === 0x44) {
      at += 8;
    } else if (op === 0xd0) {
      at++;
    } else if (op === 0xd2) {
      u();
    } else if (op === 0xfc) {
      const sub = u();
      if (sub <= 7) {
        // saturating truncations: no immediates
      } else if (sub === 8) {
        u();
        at++;
      } else if (sub === 9 || sub === 13 || sub === 15 || sub === 16 || sub === 17) {
        u();
      } else if (sub === 10 || sub === 12 || sub === 14) {
        u();
        u();
      } else if (sub === 11) {
        at++;
      } else {
        throw new Error(`0xfc ${sub}: an instruction we do not read`);
      }
    } else if (op === 0xfd || op === 0xfe) {
      throw new Error(`${names.get(index)}: SIMD or atomics, which this reader does not know`);
    } else if (op > 0xd2 && op !== 0x1c) {
      throw new Error(`${names.get(index)}: opcode 0x${op.toString(16)} at ${at - 1}, which this reader does not know`);
    }
    // Every other opcode has no immediate.
  }
  direct.set(index, calls);
  indirect.set(index, viaTable);
}
bodies.forEach((body, i) => scan(imports + i, body));

// Callers of each function, and the functions each type reaches through the table.
const callers = new Map();
for (const [f, callees] of direct) {
  for (const c of callees) {
    if (!callers.has(c)) callers.set(c, new Set());
    callers.get(c).add(f);
  }
}
const byType = new Map();
for (const [f, ts] of indirect) {
  for (const t of ts) {
    const sig = types[t];
    if (!byType.has(sig)) byType.set(sig, new Set());
    byType.get(sig).add(f);
  }
}

const waits = new Set();
const work = [];
for (let i = 0; i < imports; ++i) if (WAITING_IMPORTS.has(names.get(i))) work.push(i);
const typesWaiting = new Set();
while (work.length > 0) {
  const f = work.pop();
  if (waits.has(f)) continue;
  if (NEVER_WAIT.has(names.get(f))) continue;
  waits.add(f);
  for (const c of callers.get(f) || []) work.push(c);
  const sig = types[funcType[f]];
  if (table.has(f) && !typesWaiting.has(sig)) {
    typesWaiting.add(sig);
    for (const c of byType.get(sig) || []) work.push(c);
  }
}
const list = [...waits].filter((f) => f >= imports).map((f) => names.get(f)).sort();
process.stdout.write(list.join('\n') + '\n');
