#!/usr/bin/env bash
# puppeteer-core, the driver of the browser tests and measurements, from the
# npm registry once and kept in the cache after that. Prints the folder of
# the package (for PUPPETEER).
set -euo pipefail
version=26.1.0
dir=${XDG_CACHE_HOME:-$HOME/.cache}/bramblejack/npm/puppeteer-core-$version
if [ ! -f "$dir/node_modules/puppeteer-core/package.json" ]; then
    mkdir -p "$dir"
    out=$(mktemp)
    npm install --prefix "$dir" --no-audit --no-fund --silent "puppeteer-core@$version" >"$out" 2>&1 ||
        { cat "$out" >&2; rm -f "$out"; exit 1; }
    rm -f "$out"
fi
echo "$dir/node_modules/puppeteer-core"
