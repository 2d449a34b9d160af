// The play times and experience figures of a run on a small page, and the
// Tools tab of the main window against a stand-in backend: the stash search
// pane (keeping, saving, the size line, removing), the Progress pane
// (sessions, empty states, following the newest session) and the Notes pane
// (writes, new notes, pictures).
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { suite, openPage, withContext } = require('../support');

const run = suite();

async function runPage(context, options = {}) {
  const page = await openPage(context, run.server, '/run.html', options);
  await page.evaluate(() => document.fonts.ready);
  return page;
}

test('play times, deaths and compact numbers read as the player expects', async () => {
  await withContext(run.browser, async (context) => {
    const page = await runPage(context);
    const lengths = [
      [0, '0 s'],
      [59.9, '59 s'],
      [60, '1 min'],
      [3599, '59 min'],
      [3600, '1 h 0 min'],
      [3600 * 26 + 61, '26 h 1 min'],
      [-4, '0 s'],
    ];
    assert.deepEqual(
      await page.evaluate((l) => l.map(([s]) => Run.lengthOf(s)), lengths),
      lengths.map(([, t]) => t),
    );
    assert.deepEqual(await page.evaluate(() => [0, 1, 2].map(Run.deaths)), ['0 deaths', '1 death', '2 deaths']);
    const numbers = [
      [999, '999'],
      [1234, '1.23k'],
      [1500000, '1.5m'],
      [987654321, '988m'],
    ];
    assert.deepEqual(
      await page.evaluate((n) => n.map(([v]) => Run.short(v)), numbers),
      numbers.map(([, t]) => t),
    );
  });
});

test("the page's time is the local wall-clock time read as UTC", async () => {
  for (const [timezoneId, local] of [
    ['Europe/Berlin', '2026-07-14T16:05:09Z'],
    ['America/New_York', '2026-07-14T10:05:09Z'],
    ['UTC', '2026-07-14T14:05:09Z'],
  ]) {
    await withContext(
      run.browser,
      async (context) => {
        const page = await runPage(context, { clock: true });
        await page.clock.setFixedTime(new Date('2026-07-14T14:05:09.700Z'));
        assert.equal(await page.evaluate(() => Run.now()), Date.parse(local) / 1000, timezoneId);
      },
      { timezoneId },
    );
  }
});

function earned(fields = {}) {
  return {
    level: 31,
    share: 0.4567,
    from_level: 31,
    from_share: 0.25,
    earned: 1234567,
    an_hour: 456789,
    next: 5400,
    ...fields,
  };
}

test('the experience figures follow the run', async () => {
  await withContext(run.browser, async (context) => {
    const page = await runPage(context);
    await page.evaluate(() => {
      window.figures = Run.view();
      $('stage').append(figures);
    });
    const shown = (e, live) =>
      page.evaluate(
        ([record, on]) => {
          figures.show(record, on);
          return {
            hidden: figures.hidden,
            figures: [...figures.querySelectorAll('.figure')].map((f) => [
              f.children[0].textContent,
              f.children[1].textContent,
            ]),
            before: figures.querySelector('.before').style.transform,
            won: figures.querySelector('.won').style.transform,
          };
        },
        [e, live],
      );
    const cases = [
      [
        'live, the next level near',
        earned(),
        true,
        [
          ['31', 'Level'],
          ['1.23m', 'exp earned'],
          ['457k', 'exp an hour'],
          ['1 h 30 min', 'to level 32'],
        ],
      ],
      [
        'not live: the share, cut to the tenth',
        earned(),
        false,
        [
          ['31', 'Level'],
          ['1.23m', 'exp earned'],
          ['457k', 'exp an hour'],
          ['45.6%', 'of level 31'],
        ],
      ],
      [
        'next level far off, no pace yet, started lower',
        earned({ from_level: 29, an_hour: null, next: 360000, share: 0.9999 }),
        true,
        [
          ['31', 'Level, started at 29'],
          ['1.23m', 'exp earned'],
          ['-', 'exp an hour'],
          ['99.9%', 'of level 31'],
        ],
      ],
      [
        'a share that is a whole tenth',
        earned({ share: 0.29, next: null }),
        true,
        [
          ['31', 'Level'],
          ['1.23m', 'exp earned'],
          ['457k', 'exp an hour'],
          ['29.0%', 'of level 31'],
        ],
      ],
    ];
    for (const [name, record, live, figures] of cases) {
      const got = await shown(record, live);
      assert.equal(got.hidden, false, name);
      assert.deepEqual(got.figures, figures, name);
    }
    const bars = await shown(earned({ from_share: 0.25, share: 0.75 }), true);
    assert.equal(bars.before, 'scaleX(0.25)');
    assert.equal(bars.won, 'translateX(25%) scaleX(0.5)');
    const levelled = await shown(earned({ level: 32, from_level: 31, from_share: 0.8, share: 0.1 }), true);
    assert.equal(levelled.won, 'translateX(80%) scaleX(0)', 'a level gained since shows no negative part');
    assert.equal((await shown(null, true)).hidden, true);
    assert.deepEqual(page.problems, []);
  });
});

// --- The Tools tab ---

const { answers, formatKeys, KEY_NAMES } = require('../main-page');

const RINGS = {
  id: 3,
  name: 'Rings',
  any: false,
  rows: [{ text: '+# to maximum Life', min: 60, max: null, not: false }],
  written: '"m li.*[6-9]."',
};
const BOOTS = {
  id: 4,
  name: 'Boots',
  any: true,
  rows: [{ text: '#% increased Movement Speed', min: null, max: null, not: false }],
  written: '"mov"',
};

function note(id, title, text, pictures = []) {
  return { id, title, text, pictures };
}

function session(start, fields = {}) {
  return { start, seconds: 5400, deaths: 0, zones: 4, from: null, to: null, ...fields };
}

// 14 July 2026, 16:05 on the log's clock.
const T = Date.parse('2026-07-14T16:05:00Z') / 1000;

function played(start, fields = {}) {
  return {
    start,
    seconds: 5400,
    town: 600,
    deaths: 2,
    zones: [
      { id: 'G1_4', name: 'The Grelwood', level: 4, seconds: 1800, deaths: 2, town: false, now: true },
      { id: 'G1_town', name: 'Clearfell Encampment', level: 15, seconds: 600, deaths: 0, town: true, now: false },
      { id: 'G1_2', name: '', level: 2, seconds: 3000, deaths: 0, town: false, now: false },
    ],
    levels: [
      { level: 2, seconds: 300 },
      { level: 3, seconds: 420 },
    ],
    ...fields,
  };
}

function tools(extra = {}) {
  return {
    stash_view: { ok: { unread: false, all: [RINGS, BOOTS] } },
    stash_text: { ok: '"m li"' },
    stash_keep: { ok: 9 },
    stash_forget: { ok: null },
    price_stats: { ok: [] },
    notes_view: {
      ok: { unread: false, open: 2, all: [note(2, 'Boss', 'Dodge the slam'), note(5, 'Craft', 'Essence first')] },
    },
    note_write: { ok: null },
    note_open: { ok: null },
    note_add: { ok: 7 },
    note_remove: { ok: null },
    note_picture_add: { ok: null },
    note_picture_remove: { ok: null },
    note_picture: { bytes: [137, 80, 78, 71] },
    log_view: {
      ok: {
        looked: true,
        found: true,
        playing: true,
        sessions: [session(T), session(T - 86400, { to: 12 })],
        played: played(T),
        earned: null,
      },
    },
    ...extra,
  };
}

// The main window with the page clock; the clock is moved on until the
// page has started and the Tools tab shows the pane `pane`.
async function openTools(context, pane = 0, extra = {}) {
  const page = await openPage(context, run.server, '/index.html', {
    bridge: answers({ extra: tools(extra) }),
    scripts: [[formatKeys, KEY_NAMES]],
    clock: true,
  });
  await page.setViewportSize({ width: 1280, height: 900 });
  await until(page, () => document.body.classList.contains('ready'));
  await page.click('#tab-tools');
  await until(page, () => App.view === 'tools');
  if (pane) {
    await page.click('#tools-part-' + pane);
    await until(page, (p) => !document.getElementById('tools-pane-' + p).hidden, pane);
  }
  return page;
}

// Moves the page clock on in small steps until `fn` holds in the page.
async function until(page, fn, arg) {
  for (let i = 0; i < 300; i++) {
    if (await page.evaluate(fn, arg)) return;
    await page.clock.runFor(20);
  }
  throw new Error('never came: ' + fn);
}

const callsOf = (page, name) =>
  page.evaluate((n) => fakeBridge.calls.filter((c) => c.name === n).map((c) => c.args[0]), name);
const callNames = (page) => page.evaluate(() => fakeBridge.calls.map((c) => c.name));
const setAnswer = (page, name, answer) => page.evaluate(([n, a]) => (fakeBridge.answers[n] = a), [name, answer]);

test('editing a kept search keeps it once, 400 ms after the last change', async () => {
  await withContext(run.browser, async (context) => {
    const page = await openTools(context);
    await until(page, () => document.querySelectorAll('#tools .kept .open').length === 2);
    await page.click('#tools .kept .open >> text=Rings');
    await until(page, () => document.querySelector('#tools .written').textContent === '"m li"');
    assert.equal(await page.locator('#tools .title-box').first().inputValue(), 'Rings');
    assert.equal(
      await page.locator('#tools-pane-0 .btn', { hasText: 'Save' }).isHidden(),
      true,
      'no Save for a kept search',
    );
    const name = page.getByLabel('Name', { exact: true });
    for (const typed of ['Ri', 'Rings of', '  Rings of life ']) {
      await name.fill(typed);
      await page.clock.runFor(300);
    }
    await page.getByLabel('At least, for +# to maximum Life').fill('70');
    await page.clock.runFor(399);
    assert.deepEqual(await callsOf(page, 'stash_keep'), [], 'nothing before 400 ms');
    await page.clock.runFor(1);
    await until(page, () => fakeBridge.calls.some((c) => c.name === 'stash_keep'));
    await page.clock.runFor(2000);
    assert.deepEqual(await callsOf(page, 'stash_keep'), [
      {
        id: 3,
        search: {
          name: 'Rings of life',
          any: false,
          rows: [{ text: '+# to maximum Life', min: 70, max: null, not: false }],
        },
      },
    ]);
    // The list is read again after the keep.
    assert.equal((await callsOf(page, 'stash_view')).length, 2);
    assert.deepEqual(page.problems, []);
  });
});

test('a new search is kept only by "Save", named after its first row', async () => {
  await withContext(run.browser, async (context) => {
    const page = await openTools(context);
    const box = page.getByLabel('Add a mod or a word');
    await box.fill('Corrupted');
    await until(page, () => document.querySelectorAll('#tools .hits [role="option"]').length === 1);
    await box.press('Enter');
    await until(page, () => document.querySelector('#tools .written').textContent === '"m li"');
    await page.clock.runFor(3000);
    assert.deepEqual(await callsOf(page, 'stash_keep'), []);
    assert.deepEqual(await callsOf(page, 'stash_text'), [
      { search: { name: '', any: false, rows: [{ text: 'Corrupted', min: null, max: null, not: false }] } },
    ]);
    const save = page.locator('#tools-pane-0 .btn', { hasText: 'Save' });
    await save.click();
    await until(page, () => document.getElementById('toast').textContent === 'Saved');
    assert.deepEqual(await callsOf(page, 'stash_keep'), [
      {
        id: null,
        search: { name: 'Corrupted', any: false, rows: [{ text: 'Corrupted', min: null, max: null, not: false }] },
      },
    ]);
    assert.equal(await save.isHidden(), true);
    // Kept now: the next change keeps it under its id by itself.
    await page.getByRole('radio', { name: 'Any of these' }).click();
    await page.clock.runFor(500);
    await until(page, () => fakeBridge.calls.filter((c) => c.name === 'stash_keep').length === 2);
    assert.equal((await callsOf(page, 'stash_keep'))[1].id, 9);
  });
});

test('the size line follows the length of the search text', async () => {
  await withContext(run.browser, async (context) => {
    const page = await openTools(context);
    const size = page.locator('#tools .size');
    assert.equal(await size.textContent(), '', 'nothing without rows');
    assert.equal(await page.textContent('#tools .written'), 'Add a mod to see the search text.');
    assert.equal(await page.locator('#tools .btn', { hasText: 'Copy' }).isDisabled(), true);
    await page.getByLabel('Add a mod or a word').fill('Mirrored');
    await until(page, () => document.querySelectorAll('#tools .hits [role="option"]').length === 1);
    await page.getByLabel('Add a mod or a word').press('Enter');
    const cases = [
      [50, '50 characters', false],
      [51, '51 characters. If the game cuts it off, use fewer mods.', false],
      [250, '250 characters. If the game cuts it off, use fewer mods.', false],
      [251, '251 characters. The game takes 250 at most, so use fewer mods.', true],
      [7, '7 characters', false],
    ];
    for (const [n, line, warned] of cases) {
      await setAnswer(page, 'stash_text', { ok: 'x'.repeat(n) });
      await page.click('#tools .stash-row .has');
      await until(page, (len) => document.querySelector('#tools .written').textContent.length === len, n);
      assert.equal(await size.textContent(), line);
      assert.equal(await size.evaluate((e) => e.classList.contains('warn')), warned, line);
      assert.equal(await size.evaluate((e) => e.classList.contains('muted')), !warned, line);
    }
    assert.equal(await page.locator('#tools .btn', { hasText: 'Copy' }).isDisabled(), false);
  });
});

test('removing the open search opens an empty draft and never keeps it again', async () => {
  await withContext(run.browser, async (context) => {
    const page = await openTools(context);
    await until(page, () => document.querySelectorAll('#tools .kept .open').length === 2);
    await page.click('#tools .kept .open >> text=Rings');
    await until(page, () => document.querySelector('#tools .title-box').value === 'Rings');
    await page.getByLabel('Name', { exact: true }).fill('Rings!');
    await page.getByRole('button', { name: 'Remove Rings' }).click();
    assert.equal(await page.textContent('#ask-title'), 'Remove Rings?');
    await page.click('#ask-buttons .btn.danger');
    await until(page, () => fakeBridge.calls.some((c) => c.name === 'stash_forget'));
    await setAnswer(page, 'stash_view', { ok: { unread: false, all: [BOOTS] } });
    await until(page, () => document.querySelectorAll('#tools .kept').length === 1);
    await page.clock.runFor(2000);
    assert.deepEqual(await callsOf(page, 'stash_forget'), [{ id: 3 }]);
    assert.deepEqual(await callsOf(page, 'stash_keep'), []);
    assert.equal(await page.getByLabel('Name', { exact: true }).inputValue(), '');
    assert.equal(await page.locator('#tools .stash-row').count(), 0);
    assert.equal(await page.locator('#tools-pane-0 .btn', { hasText: 'Save' }).isHidden(), false);
    // "Keep it" keeps the search.
    await page.getByRole('button', { name: 'Remove Boots' }).click();
    await page.click('#ask-buttons .btn:not(.danger)');
    await page.clock.runFor(500);
    assert.equal((await callsOf(page, 'stash_forget')).length, 1);
  });
});

test('the Progress pane says why there is nothing to show', async () => {
  const cases = [
    [{ looked: false, found: false }, "Reading the game's log", null],
    [{ looked: true, found: true }, 'No zones yet', 'Enter a zone in the game, and your time there shows up here.'],
    [
      { looked: true, found: false },
      "The game's log isn't here",
      'Start Path of Exile 2 once while Brindlet is open, so it can find the log.',
    ],
  ];
  for (const [fields, heading, line] of cases) {
    await withContext(run.browser, async (context) => {
      const view = { playing: false, sessions: [], played: null, earned: null, ...fields };
      const page = await openTools(context, 1, { log_view: { ok: view } });
      await until(page, () => fakeBridge.calls.some((c) => c.name === 'log_view'));
      await page.clock.runFor(100);
      const pane = page.locator('#tools-pane-1');
      assert.equal(await pane.locator('.empty h2').textContent(), heading);
      if (line === null) assert.equal(await pane.locator('.empty p').isHidden(), true);
      else assert.equal(await pane.locator('.empty p').textContent(), line);
      assert.equal(await pane.locator('.run-table').isHidden(), true);
      assert.equal(await pane.locator('.split').evaluate((e) => e.classList.contains('alone')), true);
    });
  }
});

test('the Progress pane draws the chosen session and follows the newest again', async () => {
  await withContext(run.browser, async (context) => {
    const page = await openTools(context, 1);
    await until(page, () => document.querySelectorAll('#tools .session').length === 2);
    const pane = page.locator('#tools-pane-1');
    const sessions = await pane
      .locator('.session')
      .evaluateAll((b) => b.map((x) => [x.textContent, x.getAttribute('aria-pressed')]));
    assert.deepEqual(sessions, [
      ['Tue 14 Jul, 16:051 h 30 min, 4 zones', 'true'],
      ['Mon 13 Jul, 16:051 h 30 min, level 12', 'false'],
    ]);
    assert.equal(await pane.locator('.run-title').textContent(), 'Tue 14 Jul, 16:05');
    assert.equal(await pane.locator('.sums').textContent(), '1 h 30 min played, 10 min in town, 2 deaths');
    const zones = await pane
      .locator('.zone')
      .evaluateAll((rows) =>
        rows.map((r) => [
          r.className,
          [...r.children].slice(1).map((c) => c.textContent),
          r.style.getPropertyValue('--share'),
        ]),
      );
    assert.deepEqual(zones, [
      ['zone now', ['The Grelwood', 'level 4', '2 deaths', '30 min'], '0.6'],
      ['zone town', ['Clearfell Encampment', '', '', '10 min'], '0.2'],
      ['zone', ['G1_2', 'level 2', '', '50 min'], '1'],
    ]);
    assert.equal(await pane.locator('.levels p').textContent(), '2 after 5 min, 3 after 12 min');
    assert.equal(await pane.locator('.run').isHidden(), true, 'no figures without a run');

    await setAnswer(page, 'log_view', {
      ok: {
        looked: true,
        found: true,
        playing: true,
        sessions: [session(T), session(T - 86400, { to: 12 })],
        played: played(T - 86400, { levels: [] }),
        earned: null,
      },
    });
    await pane.locator('.session').nth(1).click();
    await until(page, () => document.querySelector('#tools .run-title').textContent === 'Mon 13 Jul, 16:05');
    assert.equal(await pane.locator('.levels').isHidden(), true);
    await pane.locator('.session').nth(0).click();
    await until(page, () => fakeBridge.calls.filter((c) => c.name === 'log_view').length === 3);
    const asked = await callsOf(page, 'log_view');
    assert.deepEqual(
      asked.map((a) => a.start),
      [null, T - 86400, null],
    );
    assert.ok(asked.every((a) => Number.isInteger(a.now)));
    // The pane asks again every 5 seconds while it is shown, with the newest session.
    await page.clock.runFor(5000);
    await until(page, () => fakeBridge.calls.filter((c) => c.name === 'log_view').length === 4);
    assert.equal((await callsOf(page, 'log_view'))[3].start, null);
    // Not while another pane is shown.
    await page.click('#tools-part-2');
    await page.clock.runFor(12000);
    assert.equal((await callsOf(page, 'log_view')).length, 4);
  });
});

test('switching notes writes the pending note first, then opens the other', async () => {
  await withContext(run.browser, async (context) => {
    const page = await openTools(context, 2);
    await until(page, () => document.querySelector('#tools .note-edit textarea').value === 'Dodge the slam');
    await page.getByLabel('Note', { exact: true }).fill('Dodge the slam, then run');
    await page.clock.runFor(200);
    assert.equal(await page.textContent('#tools-pane-2 .open[aria-pressed="true"]'), 'Boss');
    await page.getByLabel('Title', { exact: true }).fill('  ');
    assert.equal(
      await page.textContent('#tools-pane-2 .open[aria-pressed="true"]'),
      'No title',
      'the list row follows at once',
    );
    await page.click('#tools-pane-2 .open >> text=Craft');
    await until(page, () => fakeBridge.calls.some((c) => c.name === 'note_open'));
    const names = (await callNames(page)).filter((n) => n === 'note_write' || n === 'note_open');
    assert.deepEqual(names, ['note_write', 'note_open']);
    assert.deepEqual(await callsOf(page, 'note_write'), [{ id: 2, title: '  ', text: 'Dodge the slam, then run' }]);
    assert.deepEqual(await callsOf(page, 'note_open'), [{ id: 5 }]);
    assert.equal(await page.getByLabel('Note', { exact: true }).inputValue(), 'Essence first');
    await page.clock.runFor(2000);
    assert.equal((await callsOf(page, 'note_write')).length, 1, 'written once');

    // The overlay opening another note while a write waits: the write still goes.
    await page.getByLabel('Note', { exact: true }).fill('Essence first, then exalt');
    await setAnswer(page, 'notes_view', {
      ok: {
        unread: false,
        open: 2,
        all: [note(2, 'Boss', 'Dodge the slam, then run'), note(5, 'Craft', 'Essence first')],
      },
    });
    await page.evaluate(() => fakeBridge.fire('notes', null));
    await until(page, () => document.querySelector('#tools .note-edit textarea').value === 'Dodge the slam, then run');
    assert.deepEqual((await callsOf(page, 'note_write'))[1], {
      id: 5,
      title: 'Craft',
      text: 'Essence first, then exalt',
    });
    // Leaving the window writes at once.
    await page.getByLabel('Title', { exact: true }).fill('Boss fight');
    await page.evaluate(() => dispatchEvent(new Event('blur')));
    await until(page, () => fakeBridge.calls.filter((c) => c.name === 'note_write').length === 3);
    assert.deepEqual((await callsOf(page, 'note_write'))[2], {
      id: 2,
      title: 'Boss fight',
      text: 'Dodge the slam, then run',
    });
  });
});

test('"New note" writes first, adds a note and opens it', async () => {
  await withContext(run.browser, async (context) => {
    const page = await openTools(context, 2);
    await until(page, () => document.querySelector('#tools .note-edit textarea').value === 'Dodge the slam');
    await page.getByLabel('Note', { exact: true }).fill('Slam');
    await setAnswer(page, 'notes_view', {
      ok: {
        unread: false,
        open: 7,
        all: [note(7, '', ''), note(2, 'Boss', 'Slam'), note(5, 'Craft', 'Essence first')],
      },
    });
    await page.click('#tools-pane-2 .btn >> text=New note');
    await until(
      page,
      () => document.querySelector('#tools-pane-2 .open[aria-pressed="true"]').textContent === 'No title',
    );
    assert.deepEqual(
      (await callNames(page)).filter((n) => n.startsWith('note_')),
      ['note_write', 'note_add'],
    );
    assert.deepEqual(await callsOf(page, 'note_add'), [{ title: '' }]);
    assert.equal(await page.getByLabel('Note', { exact: true }).inputValue(), '');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Title');
    // Without notes the empty state shows.
    await setAnswer(page, 'notes_view', { ok: { unread: true, open: 0, all: [] } });
    await page.evaluate(() => fakeBridge.fire('notes', null));
    await until(page, () => document.querySelector('#tools-pane-2 .note-edit').hidden);
    assert.equal(await page.textContent('#tools-pane-2 .empty h2'), 'Keep your notes beside the game');
    assert.equal(await page.textContent('#tools-pane-2 .list-note'), "Your notes can't be read. Restart the app.");
  });
});

test('chosen and pasted pictures go to the edited note; pasted text stays text', async () => {
  await withContext(run.browser, async (context) => {
    const page = await openTools(context, 2);
    await until(page, () => document.querySelector('#tools .note-edit textarea').value === 'Dodge the slam');
    await page.locator('#tools-pane-2 input[type="file"]').setInputFiles([
      { name: 'a.png', mimeType: 'image/png', buffer: Buffer.from('first') },
      { name: 'b.gif', mimeType: 'image/gif', buffer: Buffer.from('second') },
    ]);
    await until(page, () => fakeBridge.calls.filter((c) => c.name === 'note_picture_add').length === 2);
    const paste = (files, text) =>
      page.evaluate(
        ([list, words]) => {
          const data = new DataTransfer();
          for (const [name, type, body] of list) data.items.add(new File([body], name, { type }));
          if (words) data.setData('text/plain', words);
          const e = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
          document.querySelector('#tools .note-edit textarea').dispatchEvent(e);
          return e.defaultPrevented;
        },
        [files, text],
      );
    assert.equal(
      await paste([
        ['notes.txt', 'text/plain', 'no'],
        ['shot.webp', 'image/webp', 'third'],
      ]),
      true,
    );
    await until(page, () => fakeBridge.calls.filter((c) => c.name === 'note_picture_add').length === 3);
    assert.equal(await paste([], 'just words'), false, 'text pastes as usual');
    await page.clock.runFor(500);
    const b64 = (t) => Buffer.from(t).toString('base64');
    assert.deepEqual(await callsOf(page, 'note_picture_add'), [
      { id: 2, data: b64('first') },
      { id: 2, data: b64('second') },
      { id: 2, data: b64('third') },
    ]);
    // A picture the backend added shows in the note, with its cross.
    await setAnswer(page, 'notes_view', {
      ok: { unread: false, open: 2, all: [note(2, 'Boss', 'Dodge the slam', ['note-2-1.png']), note(5, 'Craft', '')] },
    });
    await page.evaluate(() => fakeBridge.fire('notes', null));
    await until(page, () => document.querySelectorAll('#tools .picture-box img[src^="blob:"]').length === 1);
    await page.getByRole('button', { name: 'Remove this picture' }).click();
    assert.deepEqual(await callsOf(page, 'note_picture_remove'), [{ id: 2, name: 'note-2-1.png' }]);
  });
});

test('what the update step saves before the app closes goes at once', async () => {
  await withContext(run.browser, async (context) => {
    const page = await openTools(context);
    await until(page, () => document.querySelectorAll('#tools .kept .open').length === 2);
    assert.equal(await page.evaluate(() => Tools.stash.save()), true, 'nothing pending');
    assert.deepEqual(await callsOf(page, 'stash_keep'), []);
    await page.click('#tools .kept .open >> text=Boots');
    await until(page, () => document.querySelector('#tools .title-box').value === 'Boots');
    await page.getByLabel('Name', { exact: true }).fill('Fast boots');
    await page.evaluate(() => {
      window.saved = null;
      Tools.stash.save().then((ok) => (window.saved = ok));
    });
    assert.equal((await callsOf(page, 'stash_keep')).length, 1, 'sent at once');
    await until(page, () => window.saved !== null);
    assert.equal(await page.evaluate(() => window.saved), true);
    assert.equal((await callsOf(page, 'stash_keep'))[0].search.name, 'Fast boots');
    await page.clock.runFor(1000);
    assert.equal((await callsOf(page, 'stash_keep')).length, 1, 'the timer was cancelled');

    await page.click('#tools-part-2');
    await until(page, () => document.querySelector('#tools .note-edit textarea').value === 'Dodge the slam');
    await page.getByLabel('Note', { exact: true }).fill('Dodge');
    // The write is sent at once; its answer waits for the page clock.
    await page.evaluate(() => {
      Tools.notes.leave();
    });
    assert.deepEqual(await callsOf(page, 'note_write'), [{ id: 2, title: 'Boss', text: 'Dodge' }]);
    await page.clock.runFor(1000);
    assert.equal((await callsOf(page, 'note_write')).length, 1);
  });
});

test('failures and unreadable lists are told where the player looks', async () => {
  await withContext(run.browser, async (context) => {
    const page = await openTools(context, 0, {
      stash_view: { ok: { unread: true, all: [] } },
      stash_keep: { error: "Your saved searches can't be read. Restart the app." },
    });
    await until(page, () => document.querySelector('#tools .list-note').textContent !== '');
    const line = page.locator('#tools-pane-0 .list-note');
    assert.equal(await line.textContent(), "Your saved searches can't be read. Restart the app.");
    assert.equal(await line.evaluate((e) => e.classList.contains('warn')), true);
    await page.getByLabel('Add a mod or a word').fill('Corrupted');
    await until(page, () => document.querySelectorAll('#tools .hits [role="option"]').length === 1);
    await page.getByLabel('Add a mod or a word').press('Enter');
    await until(page, () => document.querySelector('#tools .written').textContent === '"m li"');
    await page.locator('#tools-pane-0 .btn', { hasText: 'Save' }).click();
    await until(page, () => document.getElementById('toast').classList.contains('bad'));
    assert.equal(await page.textContent('#toast'), "Your saved searches can't be read. Restart the app.");
    assert.equal(await page.locator('#tools-pane-0 .btn', { hasText: 'Save' }).isHidden(), false, 'still a new search');
    // An empty list that can be read says so in the muted colour.
    await setAnswer(page, 'stash_view', { ok: { unread: false, all: [] } });
    await page.click('#tools-part-1');
    await page.click('#tools-part-0');
    await until(page, () => document.querySelector('#tools .list-note').textContent === 'No saved searches yet.');
    assert.equal(await line.evaluate((e) => e.classList.contains('muted')), true);
  });
});

test('"Copy" puts the search text on the clipboard, or says how to copy it by hand', async () => {
  await withContext(
    run.browser,
    async (context) => {
      const page = await openTools(context);
      await page.getByLabel('Add a mod or a word').fill('Corrupted');
      await until(page, () => document.querySelectorAll('#tools .hits [role="option"]').length === 1);
      await page.getByLabel('Add a mod or a word').press('Enter');
      await until(page, () => document.querySelector('#tools .written').textContent === '"m li"');
      await page.locator('#tools .btn', { hasText: 'Copy' }).click();
      await until(page, () => document.getElementById('toast').textContent !== '');
      assert.equal(await page.textContent('#toast'), 'Copied. Paste it into the search box of your stash.');
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '"m li"');
      await page.evaluate(() => {
        navigator.clipboard.writeText = () => Promise.reject(new Error('denied'));
      });
      await page.locator('#tools .btn', { hasText: 'Copy' }).click();
      await until(page, () => document.getElementById('toast').classList.contains('bad'));
      assert.equal(await page.textContent('#toast'), "The text couldn't be copied. Select it and press Ctrl+C.");
    },
    { permissions: ['clipboard-read', 'clipboard-write'] },
  );
});
