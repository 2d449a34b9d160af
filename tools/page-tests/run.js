#!/usr/bin/env node
// Runs the browser tests of the pages' scripts with the Chromium found on
// PATH. Exits with 77 (a skip for CTest) when there is no Chromium.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { onPath, BROWSER_NAMES } = require('./support');

const SKIP = 77;

const browser = onPath(BROWSER_NAMES);
if (!browser) {
  console.log('pages: skipped: no chromium on PATH (install the Debian package "chromium")');
  process.exit(SKIP);
}

try {
  require.resolve('playwright-core', { paths: [__dirname] });
} catch (_) {
  console.error('pages: playwright-core is not installed; run: bash tools/setup-page-tests.sh');
  process.exit(1);
}

const tests = fs
  .readdirSync(path.join(__dirname, 'tests'))
  .filter((f) => f.endsWith('.test.js'))
  .sort()
  .map((f) => path.join(__dirname, 'tests', f));

const run = spawnSync(process.execPath, ['--test', '--test-concurrency=4', ...tests], {
  stdio: 'inherit',
  env: { ...process.env, BRINDLET_CHROMIUM: browser },
});
if (run.error) {
  console.error('pages: ' + run.error.message);
  process.exit(1);
}
process.exit(run.status === null ? 1 : run.status);
