// The update bar of the main window and the `Update` object against a
// stand-in backend: the states a check and an install lead to, a check
// overtaken by the install, the bar put off for one version, the download's
// progress, the checks on the page's clock, the Settings tab's "Updates"
// line, the order of the install's steps, and screenshots of the bar.
'use strict';

const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { suite, openPage, withContext } = require('../support');
const { answers, formatKeys, KEY_NAMES } = require('../main-page');

const run = suite();

const SHOTS = process.env.BRINDLET_UPDATE_SHOTS || os.tmpdir();

const NEWEST = 'You already have the newest version.';
const NOT_INSTALLED = "The update couldn't be installed.";
const CANT_LOOK = "Can't look for updates right now. Try again later.";
const CANT_UPDATE = "This copy can't update itself.";
const MINUTE = 60000;
// The calls the install makes, and the settings save.
const UPDATE_CALLS = ['newer_version', 'download_update', 'save_config', 'install_update'];

// Commands named in window.holding do not answer until the test settles
// them, one call at a time, in the order they were made.
function holdCalls() {
  const invoke = window.__BRINDLET__.core.invoke;
  window.holding = new Set();
  window.held = {};
  window.__BRINDLET__.core.invoke = (...callArgs) => {
    const [name] = callArgs;
    if (!window.holding.has(name)) return invoke(...callArgs);
    window.fakeBridge.calls.push({ name, args: callArgs.slice(1), argCount: callArgs.length });
    return new Promise((ok, no) => (window.held[name] = window.held[name] || []).push({ ok, no }));
  };
}

async function openMain(context, { extra = {}, hold = [], clock } = {}) {
  const page = await openPage(context, run.server, '/index.html', {
    bridge: answers({ extra }),
    scripts: [
      [formatKeys, KEY_NAMES],
      [holdCalls, null],
    ],
    clock,
  });
  if (hold.length) await page.evaluate((names) => names.forEach((n) => window.holding.add(n)), hold);
  await page.setViewportSize({ width: 1280, height: 800 });
  if (clock) await page.clock.runFor(2000);
  await page.waitForFunction(() => document.body.classList.contains('ready') && Update.state !== '');
  return page;
}

const hold = (page, ...names) => page.evaluate((list) => list.forEach((n) => window.holding.add(n)), names);
const settle = (page, name, how, value) =>
  page.evaluate(
    ([n, h, v]) => {
      const call = window.held[n].shift();
      if (h === 'ok') call.ok(v);
      else call.no(v);
    },
    [name, how, value],
  );
const heldCount = (page, name) => page.evaluate((n) => (window.held[n] || []).length, name);
const answer = (page, name, value) => page.evaluate(([n, a]) => (fakeBridge.answers[n] = a), [name, value]);
const callNames = (page) => page.evaluate(() => fakeBridge.calls.map((c) => c.name));
const countOf = async (page, name) => (await callNames(page)).filter((n) => n === name).length;

// What the bar and the Settings tab's "Updates" line show.
function seen(page) {
  return page.evaluate(() => {
    const bar = document.getElementById('update');
    const line = [...document.querySelectorAll('#settings p.two-lines')][0];
    return {
      state: Update.state,
      version: Update.version,
      problem: Update.problem,
      open: bar.classList.contains('open'),
      inert: bar.inert,
      title: bar.querySelector('.title').textContent,
      text: bar.querySelector('.text').textContent,
      warn: bar.querySelector('.text').classList.contains('warn'),
      share: bar.querySelector('.share').textContent,
      button: bar.querySelector('.now').textContent,
      loading: bar.classList.contains('loading'),
      bad: bar.classList.contains('bad'),
      settings: line.textContent,
    };
  });
}

const stateIs = (page, state) => page.waitForFunction((s) => Update.state === s, state);

// Waits until the page's own motion has ended, the bar's transitions too.
async function settled(page) {
  await page.waitForTimeout(100);
  await page.waitForFunction(() => document.getAnimations().length === 0);
}

test('a check leads to ready, newest or unsure, and the bar and the Settings line follow', async () => {
  const ready = { state: 'ready', version: '1.2.3', problem: '', open: true, inert: false };
  const cases = [
    // [name, newer_version's answer, what then shows]
    [
      'a newer version',
      { ok: '1.2.3' },
      {
        ...ready,
        title: 'Brindlet 1.2.3 is ready',
        text: 'The app closes, updates and opens again.',
        button: 'Update now',
        settings: 'Version 1.2.3 is ready. The app closes, updates and opens again.',
      },
    ],
    [
      'none newer',
      { ok: null },
      {
        state: 'newest',
        version: null,
        problem: '',
        open: false,
        inert: true,
        settings: 'You have the newest version.',
      },
    ],
    [
      'no answer',
      { error: CANT_LOOK },
      { state: 'unsure', version: null, problem: CANT_LOOK, open: false, inert: true, settings: CANT_LOOK },
    ],
    [
      'a copy that cannot update',
      { error: CANT_UPDATE },
      { state: 'unsure', version: null, problem: CANT_UPDATE, open: false, settings: CANT_UPDATE },
    ],
  ];
  for (const [name, reply, want] of cases) {
    await withContext(run.browser, async (context) => {
      const page = await openMain(context, { extra: { newer_version: reply } });
      await page.waitForFunction(() => Update.state !== 'looking');
      const got = await seen(page);
      assert.deepEqual(Object.fromEntries(Object.keys(want).map((k) => [k, got[k]])), want, name);
      assert.deepEqual(page.problems, [], name);
    });
  }
});

test('while a check runs the state is looking; a failed check keeps a version already known', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, { extra: { newer_version: { ok: '1.2.3' } } });
    await stateIs(page, 'ready');
    await hold(page, 'newer_version');
    await page.evaluate(() => void Update.look());
    assert.equal((await seen(page)).state, 'looking');
    assert.equal((await seen(page)).settings, 'Looking for a newer version...');
    // A second check while one runs asks nothing.
    await page.evaluate(() => void Update.look());
    assert.equal(await heldCount(page, 'newer_version'), 1);

    await settle(page, 'newer_version', 'no', CANT_LOOK);
    await stateIs(page, 'ready');
    const got = await seen(page);
    assert.deepEqual([got.version, got.problem, got.open, got.settings], ['1.2.3', CANT_LOOK, true, CANT_LOOK]);
  }));

test('a check overtaken by "Update now" drops its answer', async () => {
  for (const [how, value] of [
    ['ok', null],
    ['ok', '9.9.9'],
    ['no', CANT_LOOK],
  ]) {
    await withContext(run.browser, async (context) => {
      const page = await openMain(context, { extra: { newer_version: { ok: '1.2.3' } } });
      await stateIs(page, 'ready');
      await hold(page, 'newer_version', 'download_update');
      await page.evaluate(() => void Update.look());
      await page.click('#update .now');
      await stateIs(page, 'loading');
      await settle(page, 'newer_version', how, value);
      await page.evaluate(() => new Promise((ok) => setTimeout(ok, 50)));
      const got = await seen(page);
      assert.deepEqual(
        [got.state, got.version, got.problem, got.title],
        ['loading', '1.2.3', '', 'Downloading the update...'],
        how + ' ' + value,
      );
    });
  }
});

test('the install ends in newest, failed or ready again, and "Try again" downloads again', async () => {
  const cases = [
    // [name, answers, pending settings change, the state it ends in, the calls of the install, what then shows]
    [
      'release gone',
      { download_update: { error: NEWEST } },
      false,
      'newest',
      ['download_update'],
      { version: null, open: false, settings: 'You have the newest version.' },
    ],
    [
      'download failed',
      { download_update: { error: NOT_INSTALLED } },
      false,
      'failed',
      ['download_update'],
      {
        version: '1.2.3',
        open: true,
        title: '',
        text: NOT_INSTALLED,
        warn: true,
        bad: true,
        button: 'Try again',
        problem: NOT_INSTALLED,
      },
    ],
    [
      'install failed',
      { download_update: { ok: null }, install_update: { error: NOT_INSTALLED } },
      false,
      'failed',
      ['download_update', 'install_update'],
      { open: true, text: NOT_INSTALLED, bad: true, button: 'Try again' },
    ],
    [
      'release gone at install',
      { download_update: { ok: null }, install_update: { error: NEWEST } },
      false,
      'newest',
      ['download_update', 'install_update'],
      { version: null, open: false },
    ],
    [
      'settings not saved',
      {
        download_update: { ok: null },
        install_update: { ok: null },
        save_config: { error: "Your changes couldn't be saved. Check that your disk isn't full, then try again." },
      },
      true,
      'ready',
      ['download_update', 'save_config'],
      { version: '1.2.3', open: true, problem: '', button: 'Update now', title: 'Brindlet 1.2.3 is ready' },
    ],
  ];
  for (const [name, replies, pending, end, calls, want] of cases) {
    await withContext(run.browser, async (context) => {
      const page = await openMain(context, { extra: { newer_version: { ok: '1.2.3' }, ...replies } });
      await stateIs(page, 'ready');
      await hold(page, 'download_update');
      const from = (await callNames(page)).length;
      await page.click('#update .now');
      await stateIs(page, 'loading');
      // A settings change made while the download runs is still waiting.
      if (pending) await page.evaluate(() => saveSoon());
      await settle(
        page,
        'download_update',
        'download_update' in replies && 'error' in replies.download_update ? 'no' : 'ok',
        replies.download_update.error,
      );
      await stateIs(page, end);
      const made = (await callNames(page)).slice(from).filter((n) => UPDATE_CALLS.includes(n));
      assert.deepEqual(made, calls, name);
      const got = await seen(page);
      assert.deepEqual(Object.fromEntries(Object.keys(want).map((k) => [k, got[k]])), want, name);
      if (end === 'failed') {
        await page.evaluate(() => window.holding.delete('download_update'));
        // The Settings tab's button reads "Install" for the version still on
        // offer, and installs it as the bar's "Try again" does.
        const settingsButton = await page.evaluate(() => {
          const found = [...document.querySelectorAll('#settings button')].filter((b) => b.textContent === 'Install');
          if (found.length === 1) found[0].click();
          return found.length;
        });
        assert.equal(settingsButton, 1, name);
        await page.waitForFunction(() => fakeBridge.calls.filter((c) => c.name === 'download_update').length === 2);
        assert.equal(await countOf(page, 'newer_version'), 1, name + ': no check in place of the install');
      }
      assert.deepEqual(page.problems, [], name);
    });
  }
});

test('the install downloads, then saves the Tools tab and the settings, then installs', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, {
      extra: { newer_version: { ok: '1.2.3' }, download_update: { ok: null }, install_update: { ok: null } },
    });
    await stateIs(page, 'ready');
    await hold(page, 'download_update');
    // The Tools tab's saves, each answering when the test lets it.
    await page.evaluate(() => {
      window.saved = {};
      const step = (name) => () => {
        fakeBridge.calls.push({ name });
        return new Promise((ok) => (window.saved[name] = ok));
      };
      Tools.stash.save = step('stash save');
      Tools.notes.leave = step('notes leave');
    });
    await page.click('#update .now');
    await page.evaluate(() => saveSoon());
    const from = await page.evaluate(() => fakeBridge.calls.length);
    const since = () => page.evaluate((f) => fakeBridge.calls.slice(f).map((c) => c.name), from - 1);
    assert.deepEqual(await since(), ['download_update'], 'nothing saved before the download');

    await settle(page, 'download_update', 'ok', null);
    await page.waitForFunction(() => Object.keys(window.saved).length === 2);
    assert.deepEqual(await since(), ['download_update', 'stash save', 'notes leave'], 'both saves at once');
    await page.evaluate(() => window.saved['stash save'](true));
    await page.evaluate(() => new Promise((ok) => setTimeout(ok, 50)));
    assert.deepEqual(await since(), ['download_update', 'stash save', 'notes leave'], 'waits for both');
    await page.evaluate(() => window.saved['notes leave']());
    await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'install_update'));
    assert.deepEqual(await since(), ['download_update', 'stash save', 'notes leave', 'save_config', 'install_update']);
    assert.equal((await seen(page)).state, 'loading');
  }));

test('put off for 1.2.3, the bar stays closed for 1.2.3, also after a reload, and opens for 1.2.4', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, { extra: { newer_version: { ok: '1.2.3' } } });
    await stateIs(page, 'ready');
    await page.click('#update button:not(.now)');
    let got = await seen(page);
    assert.deepEqual([got.open, got.inert, got.state, got.version], [false, true, 'ready', '1.2.3']);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'tab-live');
    assert.equal(await page.evaluate(() => sessionStorage.getItem('later')), '1.2.3');

    await page.evaluate(() => void Update.look());
    await stateIs(page, 'ready');
    assert.equal((await seen(page)).open, false, 'the same version');

    await page.reload();
    await page.waitForFunction(() => document.body.classList.contains('ready') && Update.state === 'ready');
    assert.equal((await seen(page)).open, false, 'after a reload');

    await answer(page, 'newer_version', { ok: '1.2.4' });
    await page.evaluate(() => void Update.look());
    await stateIs(page, 'ready');
    got = await seen(page);
    assert.deepEqual([got.open, got.title], [true, 'Brindlet 1.2.4 is ready']);

    // The install drops the mark.
    await page.click('#update button:not(.now)');
    await page.evaluate(() => void Update.install());
    assert.equal(await page.evaluate(() => sessionStorage.getItem('later')), null);
  }));

test('the download shows its part as a percentage and a fill, only while loading', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, { extra: { newer_version: { ok: '1.2.3' } } });
    await stateIs(page, 'ready');
    const fill = () =>
      page.evaluate(() => {
        const node = document.querySelector('#update .fill');
        const row = document.querySelector('#update .row').getBoundingClientRect();
        const box = node.getBoundingClientRect();
        return {
          shown: getComputedStyle(node).visibility === 'visible',
          moved: Math.round(((box.left - row.left) / box.width) * 1000) / 1000,
        };
      });
    const loaded = (part) => page.evaluate((p) => fakeBridge.fire('update_loaded', p), part);

    // Before the install the part is only kept.
    await loaded(0.7);
    await settled(page);
    assert.deepEqual([(await seen(page)).share, (await fill()).shown], ['', false]);

    await hold(page, 'download_update');
    await page.click('#update .now');
    await stateIs(page, 'loading');
    await settled(page);
    // No event yet: no percentage, the fill out of sight, no buttons.
    assert.equal((await seen(page)).share, '');
    assert.deepEqual(await fill(), { shown: true, moved: -1 });
    assert.equal(
      await page.evaluate(() => [...document.querySelectorAll('#update button')].some((b) => b.offsetParent !== null)),
      false,
    );

    for (const [part, share, moved] of [
      [0.01, '1%', -0.99],
      [0.25, '25%', -0.75],
      [0.5, '50%', -0.5],
      [1, '100%', 0],
    ]) {
      await loaded(part);
      await settled(page);
      assert.equal((await seen(page)).share, share, String(part));
      assert.deepEqual(await fill(), { shown: true, moved }, String(part));
    }

    await settle(page, 'download_update', 'no', NOT_INSTALLED);
    await stateIs(page, 'failed');
    await settled(page);
    assert.deepEqual([(await seen(page)).share, (await fill()).shown], ['', false]);
  }));

test('the words fade in when they change while the bar is open, not as it opens or on progress', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, { extra: { newer_version: { ok: null } } });
    // Which of the bar's parts asked for a motion, since the last read.
    await page.evaluate(() => {
      window.fades = [];
      const real = Element.prototype.animate;
      Element.prototype.animate = function (...args) {
        if (this.closest('#update')) window.fades.push(this.className);
        return real.apply(this, args);
      };
    });
    const fades = () => page.evaluate(() => window.fades.splice(0).filter((c) => c === 'words'));
    const steps = [
      // [what happens, the state it ends in, whether the words faded]
      [
        'the bar opens',
        async () => (await answer(page, 'newer_version', { ok: '1.2.3' }), page.evaluate(() => void Update.look())),
        'ready',
        false,
      ],
      ['the same words again', () => page.evaluate(() => void Update.look()), 'ready', false],
      [
        'a newer version',
        async () => (await answer(page, 'newer_version', { ok: '1.2.4' }), page.evaluate(() => void Update.look())),
        'ready',
        true,
      ],
      [
        'the download starts',
        async () => (await hold(page, 'download_update'), page.click('#update .now')),
        'loading',
        true,
      ],
      ['progress', () => page.evaluate(() => fakeBridge.fire('update_loaded', 0.5)), 'loading', false],
      ['it fails', () => settle(page, 'download_update', 'no', NOT_INSTALLED), 'failed', true],
    ];
    for (const [name, step, state, faded] of steps) {
      await step();
      await stateIs(page, state);
      assert.deepEqual(await fades(), faded ? ['words'] : [], name);
    }
  }));

test('--under follows the bar, and the header keeps its height', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, { extra: { newer_version: { ok: null } } });
    const sizes = () =>
      page.evaluate(() => [
        getComputedStyle(document.documentElement).getPropertyValue('--under').trim(),
        document.querySelector('header.top').getBoundingClientRect().height,
        document.getElementById('update').getBoundingClientRect().height,
      ]);
    await settled(page);
    assert.deepEqual(await sizes(), ['64px', 64, 0]);
    await answer(page, 'newer_version', { ok: '1.2.3' });
    await page.evaluate(() => void Update.look());
    await stateIs(page, 'ready');
    await settled(page);
    const [under, header, bar] = await sizes();
    assert.ok(bar >= 58, 'the bar is open: ' + bar);
    assert.deepEqual([under, header], [64 + Math.round(bar) + 'px', 64]);
    // The bar sits right under the header.
    assert.equal(await page.evaluate(() => document.getElementById('update').getBoundingClientRect().top), 64);
  }));

test('the checks on the page clock: each minute once 30 minutes passed, on focus after 10, none while failed', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, {
      extra: { newer_version: { ok: '1.2.3' }, download_update: { error: NOT_INSTALLED } },
      clock: true,
    });
    const checks = () => countOf(page, 'newer_version');
    const focus = () => page.evaluate(() => dispatchEvent(new Event('focus')));
    assert.equal(await checks(), 1, 'at once');

    // Long waits jump the clock, as a sleeping PC does: a tick due meanwhile
    // runs once, and the ticks go on a minute apart from there.
    const jump = (ms) => () => page.clock.fastForward(ms);
    const wait = (ms) => () => page.clock.runFor(ms);
    const steps = [
      // [what the test does, checks made so far]
      ['29 minutes', jump(29 * MINUTE), 1],
      ['the next tick, past 30 minutes', wait(MINUTE), 2],
      ['the tick after', wait(MINUTE), 2],
      ['focus a minute after', focus, 2],
      ['focus 9 minutes after', async () => (await jump(8 * MINUTE)(), focus()), 2],
      ['focus 10 minutes after', async () => (await wait(MINUTE)(), focus()), 3],
      ['focus again at once', focus, 3],
      ['29 minutes after that check', jump(29 * MINUTE), 3],
      ['the next tick', wait(MINUTE), 4],
      ['the tick after', wait(MINUTE), 4],
    ];
    for (const [name, step, want] of steps) {
      await step();
      await page.clock.runFor(10);
      assert.equal(await checks(), want, name);
    }

    await page.evaluate(() => void Update.install());
    await page.clock.runFor(10);
    assert.equal((await seen(page)).state, 'failed');
    await page.clock.fastForward(90 * MINUTE);
    await page.clock.runFor(2 * MINUTE);
    await focus();
    await page.clock.runFor(10);
    assert.equal(await checks(), 4, 'none while failed');
  }));

test('screenshots of the bar ready and loading', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, { extra: { newer_version: { ok: '0.1.30' } } });
    await stateIs(page, 'ready');
    await settled(page);
    const clip = { x: 0, y: 0, width: 1280, height: 200 };
    await page.screenshot({ path: path.join(SHOTS, 'upd-bar-ready.png'), clip });
    await hold(page, 'download_update');
    await page.click('#update .now');
    await page.evaluate(() => fakeBridge.fire('update_loaded', 0.42));
    await settled(page);
    await page.screenshot({ path: path.join(SHOTS, 'upd-bar-loading.png'), clip });
    await settle(page, 'download_update', 'no', NOT_INSTALLED);
    await stateIs(page, 'failed');
    await settled(page);
    await page.screenshot({ path: path.join(SHOTS, 'upd-bar-failed.png'), clip });
    assert.deepEqual(page.problems, []);
  }));
