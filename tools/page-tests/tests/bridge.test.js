// invoke and listen over the program's bridge object, and without one.
// On the price page; the calls it makes itself at load are left out.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startServer, launch, openPage, withContext } = require('../support');

let server;
let browser;
before(async () => {
  server = await startServer();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const ANSWERS = {
  // A stand-in version: the pages show whatever the program answers.
  app_version: { ok: '7.8.9' },
  load_config: { ok: { revision: 3, volume: 40, rules: [{ id: 1 }] } },
  save_config: { ok: null },
  note_picture: { bytes: [1, 2, 250, 0] },
  price_avoid: { error: 'Pick a key for Life flask.' },
  broken: { throws: 'bridge fault' },
};

test('invoke resolves with the answer and passes the arguments', () =>
  withContext(browser, async (context) => {
    const page = await openPage(context, server, '/price.html', { bridge: ANSWERS });
    const r = await page.evaluate(async () => {
      const own = fakeBridge.calls.length;
      return {
        version: await invoke('app_version'),
        config: await invoke('load_config', {}),
        saved: await invoke('save_config', { config: { volume: 41 }, revision: 3 }),
        calls: fakeBridge.calls.slice(own),
      };
    });
    assert.equal(r.version, ANSWERS.app_version.ok);
    assert.deepEqual(r.config, ANSWERS.load_config.ok);
    assert.equal(r.saved, null);
    assert.deepEqual(r.calls, [
      // Without arguments the record is left out.
      { name: 'app_version', args: [], argCount: 1 },
      { name: 'load_config', args: [{}], argCount: 2 },
      { name: 'save_config', args: [{ config: { volume: 41 }, revision: 3 }], argCount: 2 },
    ]);
    assert.deepEqual(page.problems, []);
  }));

test('a raw-bytes answer arrives as an ArrayBuffer', () =>
  withContext(browser, async (context) => {
    const page = await openPage(context, server, '/price.html', { bridge: ANSWERS });
    const r = await page.evaluate(async () => {
      const b = await invoke('note_picture', { id: 4 });
      return [b instanceof ArrayBuffer, [...new Uint8Array(b)]];
    });
    assert.deepEqual(r, [true, [1, 2, 250, 0]]);
  }));

test('invoke rejects with the error text of the bridge', () =>
  withContext(browser, async (context) => {
    const page = await openPage(context, server, '/price.html', { bridge: ANSWERS });
    const r = await page.evaluate(async () => {
      const outcome = async (p) =>
        p.then(
          (v) => ['resolved', v],
          (e) => ['rejected', e instanceof Error ? 'Error: ' + e.message : e],
        );
      return {
        failing: await outcome(invoke('price_avoid', { names: [] })),
        unknown: await outcome(invoke('nope')),
        // A bridge that throws at once still gives a rejected promise.
        thrown: await outcome(invoke('broken', { a: 1 })),
      };
    });
    assert.deepEqual(r, {
      failing: ['rejected', 'Pick a key for Life flask.'],
      unknown: ['rejected', 'Command nope not found'],
      thrown: ['rejected', 'Error: bridge fault'],
    });
  }));

test('a rejection text reaches the player through told', () =>
  withContext(browser, async (context) => {
    const page = await openPage(context, server, '/price.html', { bridge: ANSWERS, languages: ['de-DE'] });
    const r = await page.evaluate(() => invoke('price_avoid', { names: [] }).catch(told));
    assert.equal(r, 'Wähle eine Taste für Lebensflasche.');
  }));

test('listen delivers events with their payload until unlistened', () =>
  withContext(browser, async (context) => {
    const page = await openPage(context, server, '/price.html', { bridge: ANSWERS });
    const r = await page.evaluate(async () => {
      const got = [];
      const stop = await listen('status', (e) => got.push(['status', e.payload]));
      await listen('config', (e) => got.push(['config', e.payload]));
      fakeBridge.fire('status', { armed: true });
      fakeBridge.fire('config', { revision: 4 });
      fakeBridge.fire('market', { batch: 1 });
      fakeBridge.fire('status', { armed: false });
      const listening = fakeBridge.listeners('status');
      stop();
      fakeBridge.fire('status', { armed: true });
      return { got, listening, after: fakeBridge.listeners('status'), stopType: typeof stop };
    });
    assert.deepEqual(r.got, [
      ['status', { armed: true }],
      ['config', { revision: 4 }],
      ['status', { armed: false }],
    ]);
    assert.equal(r.listening, 1);
    assert.equal(r.after, 0);
    assert.equal(r.stopType, 'function');
  }));

test('the bridge object is taken once, when kit runs', () =>
  withContext(browser, async (context) => {
    const page = await openPage(context, server, '/price.html', { bridge: ANSWERS });
    const r = await page.evaluate(async () => {
      window.__BRINDLET__ = { core: { invoke: async () => 'other' }, event: { listen: async () => {} } };
      return invoke('app_version');
    });
    assert.equal(r, ANSWERS.app_version.ok);
  }));

for (const [languages, message] of [
  [['en-GB'], 'Brindlet is not running.'],
  [['de-DE'], 'Brindlet läuft nicht.'],
]) {
  test('without a bridge invoke rejects with "' + message + '" and listen does nothing', () =>
    withContext(browser, async (context) => {
      const page = await openPage(context, server, '/price.html', { bridge: false, languages });
      const r = await page.evaluate(async () => {
        const failed = await invoke('app_version').then(
          () => null,
          (e) => [e instanceof Error, e.message, told(e)],
        );
        const listened = await listen('status', () => {});
        return { failed, listened, isPromise: listen('x', () => {}) instanceof Promise };
      });
      assert.deepEqual(r.failed, [true, message, message]);
      assert.equal(r.listened, undefined);
      assert.equal(r.isPromise, true);
      assert.deepEqual(page.problems, []);
    }),
  );
}

test('the three pages load lang then kit, under the policy, without errors', () =>
  withContext(browser, async (context) => {
    const titles = {
      '/index.html': 'Brindlet',
      '/price.html': 'Brindlet price check',
      '/overlay.html': 'Brindlet overlay',
    };
    for (const [path, title] of Object.entries(titles)) {
      const page = await openPage(context, server, path, { bridge: ANSWERS });
      const r = await page.evaluate(() => ({
        title: document.title,
        scripts: [...document.scripts].map((s) => s.getAttribute('src')),
        inline: [...document.scripts].filter((s) => !s.src).length,
        ready: [
          typeof tr,
          typeof told,
          typeof invoke,
          typeof listen,
          typeof el,
          typeof animate,
          typeof dragLevel,
        ].every((t) => t === 'function'),
        tip: !!$('tip'),
        ease: EASE,
        stillness: stillness.media,
      }));
      assert.equal(r.title, title);
      assert.deepEqual(r.scripts.slice(0, 2), ['js/lang.js', 'js/kit.js']);
      assert.equal(r.inline, 0);
      assert.ok(r.ready);
      assert.ok(r.tip);
      assert.equal(r.ease, 'cubic-bezier(.2,.7,.2,1)');
      assert.equal(r.stillness, '(prefers-reduced-motion: reduce)');
      assert.deepEqual(page.problems, [], path);
      await page.close();
    }
  }));
