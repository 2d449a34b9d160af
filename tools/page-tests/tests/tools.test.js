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
    assert.deepEqual(await page.evaluate((l) => l.map(([s]) => lengthOf(s)), lengths), lengths.map(([, t]) => t));
    assert.deepEqual(await page.evaluate(() => [0, 1, 2].map(deaths)), ['0 deaths', '1 death', '2 deaths']);
    const numbers = [
      [999, '999'],
      [1234, '1.23k'],
      [1500000, '1.5m'],
      [987654321, '988m'],
    ];
    assert.deepEqual(await page.evaluate((n) => n.map(([v]) => Run.short(v)), numbers), numbers.map(([, t]) => t));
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
  return { level: 31, share: 0.4567, from_level: 31, from_share: 0.25, earned: 1234567, an_hour: 456789, next: 5400, ...fields };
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
            figures: [...figures.querySelectorAll('.figure')].map((f) => [f.children[0].textContent, f.children[1].textContent]),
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
        [['31', 'Level'], ['1.23m', 'exp earned'], ['457k', 'exp an hour'], ['1 h 30 min', 'to level 32']],
      ],
      ['not live: the share, cut to the tenth', earned(), false, [['31', 'Level'], ['1.23m', 'exp earned'], ['457k', 'exp an hour'], ['45.6%', 'of level 31']]],
      [
        'next level far off, no pace yet, started lower',
        earned({ from_level: 29, an_hour: null, next: 360000, share: 0.9999 }),
        true,
        [['31', 'Level, started at 29'], ['1.23m', 'exp earned'], ['-', 'exp an hour'], ['99.9%', 'of level 31']],
      ],
      ['a share that is a whole tenth', earned({ share: 0.29, next: null }), true, [['31', 'Level'], ['1.23m', 'exp earned'], ['457k', 'exp an hour'], ['29.0%', 'of level 31']]],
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
