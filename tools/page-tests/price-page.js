// What the tests of the price window share: recorded views in the form the
// backend writes them, and the page opened against a stand-in backend.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { openPage } = require('./support');

function recorded(name) {
  return JSON.parse(fs.readFileSync(path.join(__dirname, 'fixtures', 'price', name + '.json'), 'utf8'));
}

// A check of a view with another state: the check's own keys first, then
// "state" and the keys of that state, as the backend writes them.
function withState(check, state, data = {}) {
  const { id, pinned, saved, title, search, waystone, build } = check;
  return { id, pinned, saved, title, search, waystone, build, state, ...data };
}

// The data keys of a check's state.
function stateData(check) {
  const { id, pinned, saved, title, search, waystone, build, state, ...data } = check;
  return data;
}

// A view with `fields` changed; `checks` replaces the checks.
function viewWith(base, fields = {}) {
  return { ...structuredClone(base), ...structuredClone(fields) };
}

// A 1-px picture for the currency coins on the game's image host.
const COIN = '<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>';

// Opens the price page; price_view answers `view`. `answers` adds or
// replaces command answers.
async function openPrice(context, server, view, answers = {}, options = {}) {
  await context.route('https://web.poecdn.com/**', (route) =>
    route.fulfill({ contentType: 'image/svg+xml', body: COIN }),
  );
  const ok = { ok: null };
  const page = await openPage(context, server, '/price.html', {
    bridge: {
      price_view: { ok: view },
      price_fit: ok,
      price_open: ok,
      price_close: ok,
      price_pin: ok,
      price_search: ok,
      price_site: ok,
      price_visit: ok,
      price_typing: ok,
      price_mods: { ok: { state: 'none' } },
      price_mods_again: ok,
      price_stats: { ok: [] },
      ...answers,
    },
    ...options,
  });
  await page.setViewportSize({ width: 647, height: 900 });
  return page;
}

// Waits until the page's own motion has ended (the searching bar pulses
// for as long as it is shown).
async function settled(page) {
  await page.waitForFunction(() =>
    document.getAnimations().every((a) => a.effect.getComputedTiming().iterations === Infinity),
  );
}

module.exports = { recorded, withState, stateData, viewWith, openPrice, settled };
