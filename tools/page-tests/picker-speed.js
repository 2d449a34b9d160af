#!/usr/bin/env node
// How long the mod picker takes, in Chromium, to filter the trade site's
// whole English stat list and draw its hits on one key press. Prints the
// figures; it checks nothing.
//
//   node tools/page-tests/picker-speed.js [stats.json]
//
// Without an argument it reads trade2/en/stats.json of the shared data
// folder beside the repository (where the build finds it too).
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { startServer, launch, openPage } = require('./support');

const ROUNDS = 15;
// One key at a time, as a player types, then a word that most texts hold.
const TYPED = [
  'f',
  'fi',
  'fir',
  'fire',
  'fire ',
  'fire r',
  'fire re',
  'fire res',
  '',
  'l',
  'li',
  'lif',
  'life',
  '',
  'o',
];

function statsFile() {
  if (process.argv[2]) return process.argv[2];
  const root = path.resolve(__dirname, '../..');
  for (const dir of ['../shared/data', '../../shared/data']) {
    const file = path.join(root, dir, 'trade2/en/stats.json');
    if (fs.existsSync(file)) return file;
  }
  throw new Error('no shared data folder beside the repository; give the stats file');
}

// The market_mods answer the backend makes of the stat data: one entry per
// kind and text, later ids of the same pair under "also".
function answerOf(data) {
  const out = [];
  const at = new Map();
  let rows = 0;
  for (const group of data.result) {
    for (const row of group.entries) {
      rows++;
      const kind = row.id.slice(0, row.id.indexOf('.'));
      const key = kind + '\n' + row.text;
      if (at.has(key)) out[at.get(key)].also.push(row.id);
      else {
        at.set(key, out.length);
        out.push({ id: row.id, also: [], text: row.text, kind });
      }
    }
  }
  return { rows, answer: out };
}

async function measure(browser, server, answer) {
  const context = await browser.newContext({ locale: 'en-GB' });
  try {
    const page = await openPage(context, server, '/mods.html', { bridge: { market_mods: { ok: answer } } });
    await page.setViewportSize({ width: 1280, height: 900 });
    await page.evaluate(() => {
      window.list = Mods.list(
        () => [],
        () => {},
      );
      $('stage').append(list.mods, list.adder);
      document.body.append(list.pop);
    });
    await page.click('.adder .add');
    await page.waitForSelector('.mod-pick .hit');
    return await page.evaluate(
      async ([typed, rounds]) => {
        const box = document.querySelector('.mod-pick .find');
        const hits = document.querySelector('.mod-pick .hits');
        const frame = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
        const times = [];
        for (let r = 0; r < rounds; r++) {
          for (const text of typed) {
            const start = performance.now();
            box.value = text;
            box.dispatchEvent(new Event('input'));
            // Style and layout of the new hits count too.
            hits.getBoundingClientRect();
            void hits.scrollHeight;
            times.push({ text, ms: performance.now() - start });
            await frame();
          }
        }
        return times;
      },
      [TYPED, ROUNDS],
    );
  } finally {
    await context.close();
  }
}

function summary(times) {
  const sorted = times.map((t) => t.ms).sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  const worst = times.reduce((a, b) => (b.ms > a.ms ? b : a));
  return `median ${at(0.5).toFixed(2)} ms, 95th ${at(0.95).toFixed(2)} ms, worst ${worst.ms.toFixed(2)} ms (after "${worst.text}")`;
}

(async () => {
  const file = statsFile();
  const { rows, answer } = answerOf(JSON.parse(fs.readFileSync(file, 'utf8')));
  const server = await startServer();
  const browser = await launch();
  try {
    console.log(`${file}: ${rows} rows, ${answer.length} entries in the market_mods answer`);
    console.log(`Chromium ${browser.version()}, ${ROUNDS} rounds of ${TYPED.length} key presses`);
    const every =
      answer.length === rows
        ? null
        : answer.concat(
            Array.from({ length: rows - answer.length }, (_, i) => ({ ...answer[i], id: answer[i].id + '.again' })),
          );
    console.log(`the answer (${answer.length} entries): ${summary(await measure(browser, server, answer))}`);
    if (every)
      console.log(`every row as an entry (${every.length}): ${summary(await measure(browser, server, every))}`);
  } finally {
    await browser.close();
    await server.close();
  }
})().catch((e) => {
  console.error('picker-speed: ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
