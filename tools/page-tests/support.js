// What the page tests share: a static server for ui/ on 127.0.0.1,
// the browser, and a stand-in for the program's bridge object.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const UI_DIR = path.resolve(__dirname, '../../ui');
const FIXTURES_DIR = path.join(__dirname, 'fixtures');
// The page files the build makes (js/bounds.js), which CTest names.
const BUILT_DIR = process.env.BRINDLET_BUILT_PAGES ? path.resolve(process.env.BRINDLET_BUILT_PAGES) : null;

// The policy the program sends with every page.
const POLICY =
  "default-src 'self'; connect-src 'self'; img-src 'self' data: blob: https://web.poecdn.com; " +
  "style-src 'self' 'unsafe-inline'; script-src 'self'";
// The policy it sends with everything else.
const ASSET_POLICY = "default-src 'none'; style-src 'unsafe-inline'; img-src data:; sandbox";

const TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain',
};

function inside(root, rel) {
  const full = path.resolve(root, rel);
  return full.startsWith(root + path.sep) ? full : null;
}

// Serves the test fixtures over ui/ and the page files the build makes: a
// fixture page or translation table takes the place of a file of the same
// path. Records every path asked for; a path put in `refused` answers 404 as
// if the file were not there.
async function startServer() {
  if (!BUILT_DIR || !fs.existsSync(path.join(BUILT_DIR, 'js', 'bounds.js'))) {
    throw new Error('BRINDLET_BUILT_PAGES names no built page files: run the page tests through ctest after a build');
  }
  const requests = [];
  const refused = new Set();
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let rel = decodeURIComponent(url.pathname).replace(/^\/+/, '');
    if (rel === '') rel = 'index.html';
    if (rel === 'favicon.ico') {
      // Asked for by the browser itself, not by the pages.
      res.writeHead(204);
      res.end();
      return;
    }
    requests.push('/' + rel);
    for (const root of refused.has('/' + rel) ? [] : [FIXTURES_DIR, UI_DIR, BUILT_DIR]) {
      const file = inside(root, rel);
      if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) continue;
      const ext = path.extname(file);
      const headers = { 'Content-Type': TYPES[ext] || 'application/octet-stream', 'Cache-Control': 'no-store' };
      headers['Content-Security-Policy'] = ext === '.html' ? POLICY : ASSET_POLICY;
      res.writeHead(200, headers);
      res.end(fs.readFileSync(file));
      return;
    }
    res.writeHead(404, { 'Content-Type': 'text/plain' });
    res.end('not found: ' + rel);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const origin = 'http://127.0.0.1:' + server.address().port;
  return {
    origin,
    requests,
    refused,
    close: () => new Promise((ok) => server.close(ok)),
  };
}

// The first of `names` that is an executable file on PATH, or null.
function onPath(names) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const file = path.join(dir || '.', name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        if (fs.statSync(file).isFile()) return file;
      } catch (_) {
        // not here
      }
    }
  }
  return null;
}

const BROWSER_NAMES = ['chromium', 'chromium-browser'];

// Always the system's Chromium: the tests never fetch a browser.
async function launch() {
  const executablePath = process.env.BRINDLET_CHROMIUM || onPath(BROWSER_NAMES);
  if (!executablePath) throw new Error('no chromium on PATH');
  const { chromium } = require('playwright-core');
  return chromium.launch({ executablePath, args: ['--disable-gpu'] });
}

// Stand-in for the program's bridge, put into the page before any page
// script. Answers come from `answers`: {name: {ok: value} | {error: text} |
// {bytes: [..]} | {ok: value, held: true}}; other names are unknown
// commands. A held answer waits for fakeBridge.release(name). Tests reach it as
// window.fakeBridge: calls (name and argument list of each invoke), answers
// (which a test may change), fire
// (sends an event to the listeners of a name) and listeners (count by name).
function fakeBridge(answers) {
  const calls = [];
  const held = [];
  const listeners = new Map();
  const bridge = {
    core: {
      invoke(...callArgs) {
        const [name] = callArgs;
        calls.push({ name, args: callArgs.slice(1), argCount: callArgs.length });
        const answer = answers[name];
        if (answer && answer.throws) throw new Error(answer.throws);
        return new Promise((ok, no) => {
          if (answer && answer.held) {
            held.push({ name, give: () => ok(structuredClone(answer.ok)) });
            return;
          }
          setTimeout(() => {
            if (!answer) no('Command ' + name + ' not found');
            else if ('error' in answer) no(answer.error);
            else if ('bytes' in answer) ok(new Uint8Array(answer.bytes).buffer);
            else ok(structuredClone(answer.ok));
          }, 0);
        });
      },
    },
    event: {
      listen(name, handler) {
        if (!listeners.has(name)) listeners.set(name, new Set());
        const entry = (e) => handler(e);
        listeners.get(name).add(entry);
        return Promise.resolve(() => listeners.get(name).delete(entry));
      },
    },
  };
  window.__BRINDLET__ = bridge;
  window.fakeBridge = {
    calls,
    answers,
    fire(name, payload) {
      for (const h of [...(listeners.get(name) || [])]) h({ event: name, payload });
    },
    listeners: (name) => (listeners.get(name) || new Set()).size,
    // Answers the calls of `name` kept waiting by a {held: true} answer.
    release(name) {
      const due = held.filter((h) => h.name === name);
      held.splice(0, held.length, ...held.filter((h) => h.name !== name));
      for (const h of due) h.give();
    },
  };
}

// Opens `page` (a path on the server) in a new browser page. Options:
// bridge (answers for the stand-in, or false for none; default {}),
// languages (the preferred languages), storage (local storage entries set
// before the page's scripts run), reducedMotion, clock (the page's timers
// run only when the test moves the page's clock on).
async function openPage(context, server, pagePath, options = {}) {
  const page = await context.newPage();
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push('page error: ' + e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') page.problems.push('console: ' + m.text());
  });
  if (options.languages) {
    const session = await context.newCDPSession(page);
    const userAgent = await page.evaluate(() => navigator.userAgent);
    await session.send('Emulation.setUserAgentOverride', {
      userAgent,
      acceptLanguage: options.languages.join(','),
    });
  }
  if (options.clock) await page.clock.install();
  if (options.reducedMotion) await page.emulateMedia({ reducedMotion: options.reducedMotion });
  const bridge = options.bridge === undefined ? {} : options.bridge;
  if (bridge !== false) await page.addInitScript(fakeBridge, bridge);
  // More stand-ins put in after the bridge: [function, argument] pairs.
  for (const [script, arg] of options.scripts || []) await page.addInitScript(script, arg);
  if (options.storage) {
    await page.addInitScript((entries) => {
      // Only once, so a reload keeps what the page itself changed.
      if (sessionStorage.getItem('test-storage-set')) return;
      sessionStorage.setItem('test-storage-set', '1');
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, options.storage);
  }
  await page.goto(server.origin + pagePath);
  if (options.clock) await page.clock.pauseAt(Date.now() + 1000);
  return page;
}

// Runs `body` with a fresh browser context; the context is closed after.
async function withContext(browser, body, contextOptions = {}) {
  const context = await browser.newContext({ locale: 'en-GB', ...contextOptions });
  try {
    return await body(context);
  } finally {
    await context.close();
  }
}

// Registers the hooks that start the server and the browser before a test
// file's tests and stop them after; answers the holder of both.
function suite() {
  const { before, after } = require('node:test');
  const run = { server: null, browser: null };
  before(async () => {
    run.server = await startServer();
    run.browser = await launch();
  });
  after(async () => {
    await run.browser?.close();
    await run.server?.close();
  });
  return run;
}

module.exports = { suite, startServer, launch, openPage, withContext, onPath, BROWSER_NAMES, POLICY };
