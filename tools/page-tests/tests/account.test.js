// The account corner of the main window and the issue report against a
// stand-in backend: the corner's word, mark and tooltip per account view,
// the panel opening and closing, the sync switches and what they ask for,
// the help page's question and its failures, the "ago" line, the issue
// dialog, drafts kept over a change of language, and screenshots of the
// panel's states.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { suite, openPage, withContext } = require('../support');
const { answers, accountView, formatKeys, KEY_NAMES } = require('../main-page');

const run = suite();

const FIGS = process.env.BRINDLET_ACCOUNT_SHOTS || path.join(__dirname, '..', '..', '..', 'build', 'page-shots');

const ZIZ = { person: 'in', name: 'Ziz Vael', email: 'ziz@example.com' };
const CANT_REACH = "Can't reach your account. Your changes wait on this PC.";

async function openMain(context, { view = accountView(), extra = {}, languages, clock } = {}) {
  const page = await openPage(context, run.server, '/index.html', {
    bridge: answers({ extra: { account_view: { ok: view }, ...extra } }),
    scripts: [[formatKeys, KEY_NAMES]],
    languages,
    clock,
  });
  await page.setViewportSize({ width: 1280, height: 800 });
  if (clock) await page.clock.runFor(2000);
  await page.waitForFunction(() => document.body.classList.contains('ready') && Account.view !== null);
  return page;
}

// Waits until the page's own motion has ended.
async function settled(page) {
  await page.waitForTimeout(300);
  await page.waitForFunction(() => document.getAnimations().filter((a) => !(a instanceof CSSTransition)).length === 0);
}

const fire = (page, view) => page.evaluate((v) => fakeBridge.fire('account', v), view);
const callsOf = (page, name) =>
  page.evaluate((n) => fakeBridge.calls.filter((c) => c.name === n).map((c) => c.args[0]), name);
const answer = (page, name, value) => page.evaluate(([n, a]) => (fakeBridge.answers[n] = a), [name, value]);
const isOpen = (page) => page.evaluate(() => document.getElementById('account-panel').classList.contains('on'));
const toastText = (page) =>
  page.evaluate(() => [
    document.getElementById('toast').textContent,
    document.getElementById('toast').classList.contains('bad'),
  ]);

function corner(page) {
  return page.evaluate(() => {
    const button = document.querySelector('#corner > button');
    return {
      hidden: document.getElementById('corner').hidden,
      word: button.querySelector('.word').textContent,
      letter: button.classList.contains('letter'),
      diamond: button.querySelector('.diamond').className,
      label: button.getAttribute('aria-label'),
      tip: button.getAttribute('data-tip'),
    };
  });
}

async function openPanel(page) {
  if (!(await isOpen(page))) await page.click('#corner > button');
  await page.waitForFunction(() => document.getElementById('account-panel').classList.contains('on'));
  await settled(page);
}

// The button or line of the shown panel page whose text is `text`.
const inPanel = (page, text) =>
  page
    .locator('#account-panel .page:not(.leaving) button')
    .filter({ hasText: new RegExp('^' + text.replace(/[.?]/g, '\\$&') + '$') });

async function shoot(page, name, clip = { x: 780, y: 0, width: 500, height: 520 }) {
  fs.mkdirSync(FIGS, { recursive: true });
  await settled(page);
  await page.screenshot({ path: path.join(FIGS, 'acct-' + name + '.png'), clip });
}

test('the corner shows the sign-in state: its word, its mark and its tooltip', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context);
    const now = await page.evaluate(() => Math.floor(Date.now() / 1000));
    const cases = [
      // [name, view, what the corner shows]
      [
        'not offered',
        { available: false },
        { hidden: true, word: 'Sign in', letter: false, diamond: 'diamond', label: null, tip: null },
      ],
      ['signed out', {}, { hidden: false, word: 'Sign in', letter: false, diamond: 'diamond', label: null, tip: null }],
      [
        'signed out with a problem',
        { problem: 'Signing in took too long. Try again.' },
        {
          hidden: false,
          word: 'Sign in',
          letter: false,
          diamond: 'diamond on bad',
          label: null,
          tip: 'Signing in took too long. Try again.',
        },
      ],
      [
        'signed in, synced',
        { ...ZIZ, syncing: 'done', synced_at: now - 60 },
        {
          hidden: false,
          word: 'Z',
          letter: true,
          diamond: 'diamond on good',
          label: 'Ziz Vael. Everything is up to date',
          tip: 'Ziz Vael. Everything is up to date',
        },
      ],
      [
        'signed in, syncing',
        { ...ZIZ, syncing: 'working', synced_at: now - 60 },
        {
          hidden: false,
          word: 'Z',
          letter: true,
          diamond: 'diamond on',
          label: 'Ziz Vael. Syncing...',
          tip: 'Ziz Vael. Syncing...',
        },
      ],
      [
        'signed in, never synced',
        { ...ZIZ, syncing: 'idle' },
        {
          hidden: false,
          word: 'Z',
          letter: true,
          diamond: 'diamond on',
          label: 'Ziz Vael. Not synced yet',
          tip: 'Ziz Vael. Not synced yet',
        },
      ],
      [
        'signed in, failed with a problem',
        { ...ZIZ, syncing: 'failed', synced_at: now - 60, problem: CANT_REACH },
        {
          hidden: false,
          word: 'Z',
          letter: true,
          diamond: 'diamond on bad',
          label: 'Ziz Vael. ' + CANT_REACH,
          tip: 'Ziz Vael. ' + CANT_REACH,
        },
      ],
      [
        'signed in, failed without a problem',
        { ...ZIZ, syncing: 'failed' },
        {
          hidden: false,
          word: 'Z',
          letter: true,
          diamond: 'diamond on bad',
          label: "Ziz Vael. Couldn't sync",
          tip: "Ziz Vael. Couldn't sync",
        },
      ],
      [
        'signed in with an email only',
        { person: 'in', email: 'élan@example.com', syncing: 'done', synced_at: now },
        {
          hidden: false,
          word: 'É',
          letter: true,
          diamond: 'diamond on good',
          label: 'élan@example.com. Everything is up to date',
          tip: 'élan@example.com. Everything is up to date',
        },
      ],
      [
        'signed in with neither',
        { person: 'in', syncing: 'idle' },
        {
          hidden: false,
          word: 'Y',
          letter: true,
          diamond: 'diamond on',
          label: 'Your account. Not synced yet',
          tip: 'Your account. Not synced yet',
        },
      ],
      [
        'waiting for the browser',
        { person: 'waiting' },
        { hidden: false, word: 'Cancel sign in', letter: false, diamond: 'diamond', label: null, tip: null },
      ],
    ];
    for (const [name, fields, shown] of cases) {
      await fire(page, accountView(fields));
      assert.deepEqual(await corner(page), shown, name);
    }
    // An open panel carries no tooltip; closed again, the tooltip is back.
    await fire(page, accountView({ person: 'in', syncing: 'idle' }));
    await page.keyboard.press('Escape');
    await openPanel(page);
    assert.equal((await corner(page)).tip, null);
    await page.keyboard.press('Escape');
    assert.equal((await corner(page)).tip, 'Your account. Not synced yet');
    assert.deepEqual(page.problems, []);
  }));

test('the corner button stops a waiting sign-in, else opens and closes the panel', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, { extra: { account_sign_in: { ok: null }, account_stop: { ok: null } } });
    await page.click('#corner > button');
    assert.equal(await isOpen(page), true);
    assert.equal(await page.getAttribute('#corner > button', 'aria-expanded'), 'true');
    await settled(page);
    await inPanel(page, 'Sign in').click();
    assert.deepEqual(await callsOf(page, 'account_sign_in'), [undefined]);

    // Waiting closes the panel, and the button then stops.
    await fire(page, accountView({ person: 'waiting' }));
    assert.equal(await isOpen(page), false);
    assert.equal(await page.textContent('#last'), 'Finish in your browser');
    await page.click('#corner > button');
    assert.equal((await callsOf(page, 'account_stop')).length, 1);
    assert.equal(await isOpen(page), false, 'a stop opens nothing');

    // The sign-in ends with a problem: the panel opens and shows it.
    await fire(page, accountView({ problem: 'Signing in took too long. Try again.' }));
    assert.equal(await isOpen(page), true);
    await page.waitForFunction(() => document.querySelector('#account-panel .slot').classList.contains('open'));
    assert.equal(await page.textContent('#account-panel .slot .warn'), 'Signing in took too long. Try again.');

    // A press outside closes it, one inside does not; so does Escape.
    await page.click('#account-panel h2');
    assert.equal(await isOpen(page), true);
    await page.mouse.click(300, 500);
    assert.equal(await isOpen(page), false);
    await page.click('#corner > button');
    await page.keyboard.press('Escape');
    assert.equal(await isOpen(page), false);

    // The account link opens the panel only for a signed-in player.
    await page.evaluate(() => Account.open());
    assert.equal(await isOpen(page), false, 'signed out');
    await fire(page, accountView({ person: 'waiting' }));
    await fire(page, accountView({ ...ZIZ, syncing: 'working' }));
    assert.equal(await isOpen(page), true, 'a finished sign-in opens the panel');
    await page.evaluate(() => Account.close());
    await answer(page, 'account_asked_for', { ok: true });
    await page.evaluate(() => fakeBridge.fire('account_asked_for'));
    await page.waitForFunction(() => document.getElementById('account-panel').classList.contains('on'));
    assert.deepEqual(page.problems, []);
  }));

test('the signed-in page: who, the sync row and its button', () =>
  withContext(run.browser, async (context) => {
    const now = Math.floor(Date.now() / 1000);
    const page = await openMain(context, {
      view: accountView({ ...ZIZ, syncing: 'done', synced_at: now - 300 }),
      extra: { account_sync: { ok: null }, account_sign_out: { ok: null } },
    });
    await openPanel(page);
    const row = () =>
      page.evaluate(() => {
        const home = document.querySelector('#account-panel .page');
        const sync = home.querySelector('.sync');
        const button = sync.querySelector('button');
        return {
          who: [
            home.querySelector('.who h2').textContent,
            home.querySelector('.who p').hidden ? null : home.querySelector('.who p').textContent,
          ],
          state: [sync.querySelector('.state').textContent, sync.querySelector('.state').classList.contains('warn')],
          ago: sync.querySelector('.words .muted').textContent,
          dot: sync.querySelector('.diamond').className.trim(),
          button: [button.textContent, button.disabled],
        };
      });
    const cases = [
      [
        'synced',
        { ...ZIZ, syncing: 'done', synced_at: now - 300 },
        {
          who: ['Ziz Vael', 'ziz@example.com'],
          state: ['Everything is up to date', false],
          ago: '5 min ago',
          dot: 'diamond good',
          button: ['Sync now', false],
        },
      ],
      [
        'syncing',
        { ...ZIZ, syncing: 'working', synced_at: now - 300 },
        {
          who: ['Ziz Vael', 'ziz@example.com'],
          state: ['Syncing...', false],
          ago: '',
          dot: 'diamond',
          button: ['Sync now', true],
        },
      ],
      [
        'failed',
        { ...ZIZ, syncing: 'failed', synced_at: now - 300, problem: CANT_REACH },
        {
          who: ['Ziz Vael', 'ziz@example.com'],
          state: [CANT_REACH, true],
          ago: '',
          dot: 'diamond bad',
          button: ['Try again', false],
        },
      ],
      [
        'no name',
        { person: 'in', email: 'ziz@example.com', syncing: 'idle' },
        {
          who: ['ziz@example.com', null],
          state: ['Not synced yet', false],
          ago: '',
          dot: 'diamond',
          button: ['Sync now', false],
        },
      ],
    ];
    for (const [name, view, shown] of cases) {
      await fire(page, accountView(view));
      await settled(page);
      assert.deepEqual(await row(page), shown, name);
    }
    // The same view again changes nothing on the page.
    const changes = await page.evaluate(
      async (v) => {
        const seen = [];
        const watch = new MutationObserver((records) =>
          seen.push(...records.map((r) => r.type + ' ' + r.target.nodeName)),
        );
        watch.observe(document.body, { subtree: true, attributes: true, childList: true, characterData: true });
        fakeBridge.fire('account', v);
        fakeBridge.fire('account', v);
        await new Promise((ok) => setTimeout(ok, 50));
        watch.disconnect();
        return seen;
      },
      accountView(cases.at(-1)[1]),
    );
    assert.deepEqual(changes, []);

    await inPanel(page, 'Sync now').click();
    assert.equal((await callsOf(page, 'account_sync')).length, 1);
    await inPanel(page, 'Sign out').click();
    assert.equal((await callsOf(page, 'account_sign_out')).length, 1);
    // The view after the sign-out builds the signed-out pages.
    await fire(page, accountView());
    await settled(page);
    assert.equal(await page.textContent('#account-panel .page h2'), 'Take your setup to any PC');
    assert.deepEqual(page.problems, []);
  }));

test('the "ago" line reads the age of the last sync and ages by itself every 30 seconds', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, { view: accountView({ ...ZIZ, syncing: 'idle' }), clock: true });
    await openPanel(page);
    const now = await page.evaluate(() => Math.floor(Date.now() / 1000));
    const ago = () => page.textContent('#account-panel .sync .words .muted');
    const M = 60;
    const cases = [
      // [seconds since the sync, state, line]
      [10, 'done', '1 min ago'],
      [90, 'done', '2 min ago'],
      [59 * M, 'done', '59 min ago'],
      [60 * M, 'done', '1 h ago'],
      [23 * 60 * M, 'done', '23 h ago'],
      [24 * 60 * M, 'done', '1 d ago'],
      [29 * 1440 * M, 'done', '29 d ago'],
      [30 * 1440 * M, 'done', '1 mo ago'],
      [400 * 1440 * M, 'done', '13 mo ago'],
      [10, 'idle', ''],
      [10, 'working', ''],
    ];
    for (const [seconds, syncing, line] of cases) {
      await fire(page, accountView({ ...ZIZ, syncing, synced_at: now - seconds }));
      assert.equal(await ago(), line, seconds + ' s, ' + syncing);
    }
    await fire(page, accountView({ ...ZIZ, syncing: 'done', synced_at: null }));
    assert.equal(await ago(), '', 'never synced');

    await fire(page, accountView({ ...ZIZ, syncing: 'done', synced_at: now - 10 * M }));
    await page.clock.runFor(29 * 1000);
    assert.equal(await ago(), '10 min ago');
    await page.clock.runFor(20 * M * 1000);
    assert.equal(await ago(), '30 min ago');
  }));

test('the sync switches ask for their kinds; the view or a failure sets them back', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, {
      view: accountView({ ...ZIZ, syncing: 'done', synced_at: 1 }),
      extra: { account_choose: { ok: null } },
    });
    await openPanel(page);
    await inPanel(page, 'What you sync').click();
    await settled(page);
    const switches = () =>
      page.evaluate(() =>
        [...document.querySelectorAll('#account-panel .page:not(.leaving) [role="switch"]')].map((s) => [
          s.getAttribute('aria-label'),
          s.getAttribute('aria-checked'),
        ]),
      );
    const name = { settings: 'Sync settings', triggers: 'Sync triggers', searches: 'Sync saved searches' };
    assert.deepEqual(
      await switches(),
      Object.values(name).map((n) => [n, 'true']),
    );

    // A switch is off only when all its kinds are off.
    const shown = [
      [['settings'], ['false', 'true', 'true']],
      [['searches'], ['true', 'true', 'true']],
      [
        ['market', 'triggers', 'searches'],
        ['true', 'false', 'false'],
      ],
    ];
    for (const [off, states] of shown) {
      await fire(page, accountView({ ...ZIZ, syncing: 'done', synced_at: 1, off }));
      assert.deepEqual(
        (await switches()).map(([, s]) => s),
        states,
        off.join(),
      );
    }

    // Each click asks for the row's kinds and shows the wish at once, and the
    // wish stands over a view that does not say it yet.
    await fire(page, accountView({ ...ZIZ, syncing: 'done', synced_at: 1, off: [] }));
    const clicks = [
      [name.settings, { kinds: ['settings'], on: false }],
      [name.triggers, { kinds: ['triggers'], on: false }],
      [name.searches, { kinds: ['searches', 'market'], on: false }],
    ];
    for (const [label, wanted] of clicks) {
      await page.click(`#account-panel [aria-label="${label}"]`);
      assert.deepEqual((await callsOf(page, 'account_choose')).at(-1), wanted, label);
      assert.equal(await page.getAttribute(`#account-panel [aria-label="${label}"]`, 'aria-checked'), 'false', label);
    }
    await fire(page, accountView({ ...ZIZ, syncing: 'working', synced_at: 1, off: ['settings'] }));
    assert.deepEqual(
      (await switches()).map(([, s]) => s),
      ['false', 'false', 'false'],
      'wishes stand',
    );
    await fire(
      page,
      accountView({ ...ZIZ, syncing: 'done', synced_at: 1, off: ['settings', 'triggers', 'searches', 'market'] }),
    );
    // Said by the view, the wishes are gone: the view rules again.
    await fire(page, accountView({ ...ZIZ, syncing: 'done', synced_at: 1, off: [] }));
    assert.deepEqual(
      (await switches()).map(([, s]) => s),
      ['true', 'true', 'true'],
      'the view rules',
    );

    // A refused choice puts the switch back and tells why.
    await answer(page, 'account_choose', { error: 'account_choose: bad kinds' });
    await page.click(`#account-panel [aria-label="${name.triggers}"]`);
    await page.waitForFunction(
      (l) => document.querySelector(`#account-panel [aria-label="${l}"]`).getAttribute('aria-checked') === 'true',
      name.triggers,
    );
    assert.deepEqual(await toastText(page), ['account_choose: bad kinds', true]);

    // Back turns to the home page and puts the focus on the line that opened it.
    await page.focus(`#account-panel [aria-label="${name.settings}"]`);
    await page.click('#account-panel .page:not(.leaving) .back-button');
    await settled(page);
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'What you sync');
    assert.deepEqual(page.problems, []);
  }));

test('the help page sends the question and shows what came of it', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, { view: accountView({ ...ZIZ, syncing: 'done', synced_at: 1 }) });
    await openPanel(page);
    await inPanel(page, 'Ask for help').click();
    await settled(page);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Your question');
    const send = inPanel(page, 'Send');
    assert.equal(await send.isDisabled(), true, 'nothing to send');
    await page.fill('#account-panel textarea', '   ');
    assert.equal(await send.isDisabled(), true, 'blanks only');

    const status = () =>
      page.evaluate(() => {
        const p = document.querySelector('#account-panel .page:not(.leaving) [role="status"]');
        return [p.textContent, p.classList.contains('warn')];
      });
    const failures = [
      'Write your question first.',
      "That's too much to send. Make it shorter or remove some saved searches.",
      'You already asked five questions today. Try again tomorrow.',
      'Sign in again, then send your question.',
      "Can't reach your account right now. Try again in a moment.",
    ];
    for (const failure of failures) {
      await answer(page, 'account_ask', { error: failure });
      await page.fill('#account-panel textarea', '  Where did my triggers go?\n');
      await send.click();
      await page.waitForFunction(() => !document.querySelector('#account-panel textarea').disabled);
      assert.deepEqual(await status(), [failure, true], failure);
      assert.equal(
        await page.inputValue('#account-panel textarea'),
        '  Where did my triggers go?\n',
        'kept: ' + failure,
      );
      assert.equal(await send.isDisabled(), false, failure);
    }
    assert.deepEqual(
      (await callsOf(page, 'account_ask')).at(-1),
      { text: 'Where did my triggers go?' },
      'sent trimmed',
    );

    // On its way: nothing can be changed, and the draft is not carried.
    await page.evaluate(() => {
      fakeBridge.answers.account_ask = { ok: null };
      const invoke = window.__BRINDLET__.core.invoke;
      window.__BRINDLET__.core.invoke = (name, args) => {
        if (name !== 'account_ask') return invoke(name, args);
        fakeBridge.calls.push({ name, args: [args], argCount: 2 });
        return new Promise((ok) => (window.askDone = ok));
      };
    });
    await send.click();
    assert.deepEqual(await status(), ['Sending...', false]);
    assert.deepEqual(
      await page.evaluate(() => [document.querySelector('#account-panel textarea').disabled, Account.draft()]),
      [true, ''],
    );
    await page.evaluate(() => window.askDone(null));
    await page.waitForFunction(() => !document.querySelector('#account-panel textarea').disabled);
    assert.deepEqual(await status(), ['Sent. You get the answer by email.', false]);
    assert.equal(await page.inputValue('#account-panel textarea'), '');
    assert.equal(await page.evaluate(() => Account.draft()), '');
    assert.equal(await send.isDisabled(), true);

    // A failure that comes while the panel is closed is also a toast.
    await page.fill('#account-panel textarea', 'Again');
    await send.click();
    await page.evaluate(() => Account.close());
    await page.evaluate(() =>
      window.askDone(Promise.reject('You already asked five questions today. Try again tomorrow.')),
    );
    await page.waitForFunction(() => document.getElementById('toast').classList.contains('on'));
    assert.deepEqual(await toastText(page), ['You already asked five questions today. Try again tomorrow.', true]);
    assert.deepEqual(page.problems, []);
  }));

test('a question kept for one player is dropped when another signs in', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, { view: accountView({ ...ZIZ, syncing: 'idle' }) });
    await openPanel(page);
    await inPanel(page, 'Ask for help').click();
    await page.fill('#account-panel textarea', 'Half a question');
    const cases = [
      // [who signs in after a sign-out without the line, the draft after]
      [{ ...ZIZ, name: 'Ziz, renamed' }, 'Half a question'],
      [{ person: 'in', name: 'Other', email: 'other@example.com' }, ''],
    ];
    for (const [who, draft] of cases) {
      await fire(page, accountView());
      await fire(page, accountView({ ...who, syncing: 'idle' }));
      assert.equal(await page.evaluate(() => Account.draft()), draft, who.name);
    }
  }));

test('the issue report: the row, the dialog and what sending does', () =>
  withContext(run.browser, async (context) => {
    for (const [name, view, shown] of [
      ['offered', { ok: { issues: true, crash: null } }, true],
      ['not offered', { ok: { issues: false, crash: null } }, false],
      ['failed', { error: 'no' }, false],
    ]) {
      const page = await openMain(context, { extra: { report_view: view } });
      await page.click('#tab-settings');
      await page.waitForFunction(() => App.view === 'settings');
      assert.equal(await page.isVisible('.report-row'), shown, name);
      assert.deepEqual(page.problems, [], name);
      await page.close();
    }
    const page = await openMain(context);
    await page.click('#tab-settings');
    await page.waitForFunction(() => App.view === 'settings');
    await page.click('.report-row button');
    assert.equal(await page.evaluate(() => document.getElementById('issue').open), true);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Report an issue');
    const send = page.locator('#issue button', { hasText: /^Send$/ });
    assert.equal(await send.isDisabled(), true);
    for (const failure of [
      'Too many reports came in today. Try again tomorrow.',
      "The report couldn't be sent. Check your internet and try again.",
    ]) {
      await answer(page, 'report_issue', { error: failure });
      await page.fill('#issue textarea', ' The price card stays open \n');
      await send.click();
      await page.waitForFunction(() => !document.querySelector('#issue textarea').disabled);
      assert.deepEqual(await toastText(page), [failure, true]);
      assert.equal(await page.evaluate(() => document.getElementById('issue').open), true, 'left open');
      assert.equal(await page.textContent('#issue .bar-row button'), 'Send');
    }
    await answer(page, 'report_issue', { ok: null });
    await send.click();
    await page.waitForFunction(() => !document.getElementById('issue').open);
    assert.deepEqual(await callsOf(page, 'report_issue'), Array(3).fill({ text: 'The price card stays open' }));
    assert.deepEqual(await toastText(page), ['Thank you. Your report is in.', false]);
    assert.equal(await page.evaluate(() => Report.draft()), '');
    await page.click('.report-row button');
    await page.locator('#issue button', { hasText: /^Close$/ }).click();
    assert.equal(await page.evaluate(() => document.getElementById('issue').open), false);
    assert.deepEqual(page.problems, []);
  }));

test('drafts stay over a change of language, and German names the switches without English', () =>
  withContext(run.browser, async (context) => {
    // The program's own German table, not the tests' small one.
    await context.route('**/lang/de.js', (route) =>
      route.fulfill({
        path: path.join(__dirname, '..', '..', '..', 'ui', 'lang', 'de.js'),
        contentType: 'text/javascript',
      }),
    );
    const page = await openMain(context, { view: accountView({ ...ZIZ, syncing: 'done', synced_at: 1 }) });
    await openPanel(page);
    await inPanel(page, 'Ask for help').click();
    await page.fill('#account-panel textarea', 'My question');
    await page.evaluate(() => Account.close());
    await page.click('#tab-settings');
    await page.waitForFunction(() => App.view === 'settings');
    await page.click('.report-row button');
    await page.fill('#issue textarea', 'My report');
    await page.locator('#issue button', { hasText: /^Close$/ }).click();
    await Promise.all([page.waitForEvent('load'), page.selectOption('#settings select[aria-label="Language"]', 'de')]);
    await page.waitForFunction(() => document.body.classList.contains('ready') && Account.view !== null);
    assert.equal(await page.evaluate(() => LANG), 'de');
    assert.deepEqual(await page.evaluate(() => [Account.draft(), Report.draft()]), ['My question', 'My report']);

    await openPanel(page);
    await inPanel(page, 'Um Hilfe bitten').click();
    assert.equal(await page.inputValue('#account-panel textarea'), 'My question');
    await page.click('#account-panel .page:not(.leaving) .back-button');
    await settled(page);
    await inPanel(page, 'Was gesynct wird').click();
    await settled(page);
    const names = await page.evaluate(() =>
      [...document.querySelectorAll('#account-panel .page:not(.leaving) [role="switch"]')].map((s) =>
        s.getAttribute('aria-label'),
      ),
    );
    assert.deepEqual(names, ['Einstellungen syncen', 'Auslöser syncen', 'Gespeicherte Suchen syncen']);
    const words = (await page.evaluate(() => document.getElementById('corner').innerText)) + ' ' + names.join(' ');
    for (const english of ['settings', 'triggers', 'saved searches', 'Sync'])
      assert.ok(!words.includes(english), english);
    assert.deepEqual(page.problems, []);
  }));

test('screenshots of the panel states', () =>
  withContext(run.browser, async (context) => {
    const now = Math.floor(Date.now() / 1000);
    const page = await openMain(context, {
      extra: { account_ask: { error: "Can't reach your account right now. Try again in a moment." } },
    });
    await openPanel(page);
    await shoot(page, 'signed-out');
    await page.evaluate(() => Account.close());
    await fire(page, accountView({ person: 'waiting' }));
    await shoot(page, 'waiting', { x: 0, y: 0, width: 1280, height: 120 });
    await fire(
      page,
      accountView({ problem: 'Another app is in the way of signing in. Restart your PC and try again.' }),
    );
    await shoot(page, 'signed-out-problem');
    await page.evaluate(() => Account.close());
    await fire(page, accountView({ ...ZIZ, syncing: 'done', synced_at: now - 720 }));
    await openPanel(page);
    await shoot(page, 'synced');
    await fire(page, accountView({ ...ZIZ, syncing: 'failed', synced_at: now - 720, problem: CANT_REACH }));
    await shoot(page, 'failed');
    await inPanel(page, 'What you sync').click();
    await fire(
      page,
      accountView({ ...ZIZ, syncing: 'failed', synced_at: now - 720, problem: CANT_REACH, off: ['triggers'] }),
    );
    await shoot(page, 'sync-page');
    await page.click('#account-panel .page:not(.leaving) .back-button');
    await settled(page);
    await inPanel(page, 'Ask for help').click();
    await page.fill('#account-panel textarea', 'My triggers did not come over to my laptop.');
    await inPanel(page, 'Send').click();
    await page.waitForFunction(() => !document.querySelector('#account-panel textarea').disabled);
    await shoot(page, 'help');
    await page.evaluate(() => Account.close());
    await page.click('#tab-settings');
    await page.waitForFunction(() => App.view === 'settings');
    await page.click('.report-row button');
    await page.fill('#issue textarea', 'The price card stays open after I press Escape.');
    await settled(page);
    await page.screenshot({ path: path.join(FIGS, 'acct-issue.png') });
    assert.deepEqual(page.problems, []);
  }));
