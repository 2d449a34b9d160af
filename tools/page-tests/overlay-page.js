// What the tests of the overlay window share: an overlay view, notes and a
// progress view in the form the backend writes them, and the page opened
// against a stand-in backend.
'use strict';

const { openPage } = require('./support');
const { defaultConfig, formatKeys, KEY_NAMES } = require('./main-page');

const WIDTH = 1600;
const HEIGHT = 900;

// The overlay view with the default settings' rules, live and shown.
function overlayView(fields = {}) {
  const cfg = defaultConfig();
  return {
    on: true,
    editing: false,
    shield: true,
    start_key: cfg.toggle_shortcut,
    notes: false,
    notes_left: false,
    notes_key: cfg.notes.shortcut,
    stash: false,
    recap: false,
    rules: cfg.rules,
    ...cfg.overlay,
    ...fields,
  };
}

function note(id, title, text = '', pictures = []) {
  return { id, title, text, pictures };
}

function notesView(all = [], open = 0) {
  return { unread: false, open, all };
}

function zone(id, name, fields = {}) {
  return { id, name, level: 10, seconds: 60, deaths: 0, town: false, now: false, exp: null, ...fields };
}

// A progress view with one session made of `zones` (newest first).
function logView(zones, fields = {}) {
  const seconds = zones.reduce((sum, z) => sum + z.seconds, 0);
  const town = zones.filter((z) => z.town).reduce((sum, z) => sum + z.seconds, 0);
  const start = 1767225600;
  return {
    looked: true,
    found: true,
    playing: true,
    sessions: [{ start, seconds, deaths: 0, zones: zones.filter((z) => !z.town).length, from: 1, to: 2 }],
    played: { start, seconds, town, deaths: 0, zones, levels: [] },
    earned: null,
    ...fields,
  };
}

// A status record of the watcher; `readings` gives the rules' readings.
function overlayStatus(fields = {}, readings = []) {
  return {
    status: 'running',
    armed: true,
    game: 'PathOfExileSteam.exe',
    game_state: 'playing',
    minimized: false,
    rules: readings,
    hud_detected: true,
    ...fields,
  };
}

// Opens the overlay page; overlay_view answers `view`. `answers` adds or
// replaces command answers.
async function openOverlay(context, server, view = overlayView(), answers = {}, options = {}) {
  const ok = { ok: null };
  const page = await openPage(context, server, '/overlay.html', {
    bridge: {
      overlay_view: { ok: view },
      overlay_fit: ok,
      overlay_set: ok,
      overlay_level: ok,
      overlay_done: ok,
      notes_view: { ok: notesView() },
      note_open: ok,
      notes_side: ok,
      notes_close: ok,
      note_picture: { bytes: [] },
      log_view: { ok: logView([]) },
      stash_view: { ok: { unread: false, all: [] } },
      stash_text: { ok: '' },
      stash_find: ok,
      stash_keep: { ok: 1 },
      stash_typing: ok,
      stash_close: ok,
      price_stats: { ok: [] },
      ...answers,
    },
    ...options,
    scripts: [[formatKeys, KEY_NAMES], ...(options.scripts || [])],
  });
  await page.setViewportSize({ width: WIDTH, height: HEIGHT });
  return page;
}

// The backend calls made so far of `name`, as their first arguments.
function callsOf(page, name) {
  return page.evaluate((n) => fakeBridge.calls.filter((c) => c.name === n).map((c) => c.args[0]), name);
}

// Waits for every frame and answer in flight to land: two animation frames
// and a turn of the timers.
function landed(page) {
  return page.evaluate(
    () => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(ok, 20)))),
  );
}

module.exports = {
  WIDTH,
  HEIGHT,
  overlayView,
  note,
  notesView,
  zone,
  logView,
  overlayStatus,
  openOverlay,
  callsOf,
  landed,
};
