// Run by node, the wasm game has no browser around it. SDL's gamepad code
// asks navigator for the gamepads: with an empty one it finds that there
// are none, and the virtual pad of an input script works as natively.
if (typeof navigator === 'undefined') globalThis.navigator = {};
