// The stash-search editor on a small page against a stand-in backend whose
// price_stats answers wait until the test lets them go: the rows and their
// min and max boxes, the limits on rows, the overlay's compact names, and
// the finder's proposals, keys and dropped answers.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { suite, openPage, withContext } = require('../support');

const run = suite();

// price_stats answers are held in window.held until the test answers them.
function holdStats() {
  const invoke = window.__BRINDLET__.core.invoke;
  window.held = [];
  window.__BRINDLET__.core.invoke = (name, args) => {
    if (name !== 'price_stats') return invoke(name, args);
    window.fakeBridge.calls.push({ name, args: [args], argCount: 2 });
    return new Promise((ok) => window.held.push({ text: args.text, ok }));
  };
}

// The page with one editor; window.changes lists the `done` of every call
// of `changed`.
async function mounted(context, options = {}) {
  const page = await openPage(context, run.server, '/stash.html', { scripts: [[holdStats]] });
  await page.setViewportSize({ width: 900, height: 800 });
  await page.evaluate(() => document.fonts.ready);
  await page.evaluate((marks) => {
    window.changes = [];
    window.editor = Stash.editor((done) => window.changes.push(done), { marks });
    $('stage').append(editor.all, editor.rows, editor.finder);
  }, Boolean(options.marks));
  assert.deepEqual(page.problems, []);
  return page;
}

const draft = (page) => page.evaluate(() => structuredClone(editor.draft));
const changes = (page) => page.evaluate(() => window.changes.slice());
const stat = (text, kind = 'explicit') => ({ id: 'explicit.x', also: [], text, kind });

// Answers the held price_stats call for `text` with `list`.
async function answer(page, text, list) {
  await page.waitForFunction((t) => window.held.some((h) => h.text === t), text);
  await page.evaluate(
    ([t, l]) => {
      const at = window.held.findIndex((h) => h.text === t);
      window.held.splice(at, 1)[0].ok(l);
    },
    [text, list],
  );
}

const options = (page) =>
  page.$$eval('.hits [role="option"]', (nodes) =>
    nodes.map((o) => ({
      text: o.querySelector('.cut').textContent,
      any: Boolean(o.querySelector('.kind')),
      on: o.getAttribute('aria-selected') === 'true',
    })),
  );

test('a min or max box keeps only a number above 0, reading a comma as a point', async () => {
  await withContext(run.browser, async (context) => {
    const page = await mounted(context);
    await page.evaluate(() => {
      editor.add('+# to maximum Life');
      editor.add('Corrupted');
    });
    assert.equal(
      await page.locator('.stash-row').nth(1).locator('.least').count(),
      0,
      'a row without a number has no boxes',
    );
    const min = page.getByLabel('At least, for +# to maximum Life');
    const max = page.getByLabel('At most, for +# to maximum Life');
    const cases = [
      ['0', null],
      ['-5', null],
      ['abc', null],
      ['12abc', null],
      ['1,5', 1.5],
      ['70', 70],
      ['', null],
    ];
    for (const [typed, kept] of cases) {
      await page.evaluate(() => (window.changes = []));
      await min.fill(typed);
      const [life, corrupted] = (await draft(page)).rows;
      assert.equal(life.min, kept, 'min after ' + JSON.stringify(typed));
      assert.equal(corrupted.min, null);
      assert.deepEqual(await changes(page), [false], 'typing a number is not done yet');
    }
    await max.fill('2,25');
    assert.equal((await draft(page)).rows[0].max, 2.25);
    await page.evaluate(() => (window.changes = []));
    await max.press('Enter');
    assert.deepEqual(await changes(page), [true], 'Enter finishes the number');
  });
});

test('a repeated row, a blank one and a 21st are refused without a call', async () => {
  await withContext(run.browser, async (context) => {
    const page = await mounted(context);
    const added = await page.evaluate(() => Array.from({ length: 20 }, (_, i) => editor.add('word ' + i)));
    assert.ok(added.every(Boolean));
    assert.equal((await changes(page)).length, 20);
    const refused = await page.evaluate(() => [editor.add('word 3'), editor.add('   '), editor.add('word 20')]);
    assert.deepEqual(refused, [false, false, false]);
    assert.equal((await changes(page)).length, 20, 'a refused row calls nothing');
    assert.equal((await draft(page)).rows.length, 20);
    await page.getByRole('button', { name: 'Remove word 0' }).click();
    assert.equal(await page.evaluate(() => editor.add('word 20')), true, 'room again after a removal');
    // The same text typed into the finder changes nothing either.
    await page.getByLabel('Add a mod or a word').fill('word 5');
    await answer(page, 'word 5', []);
    await page.waitForFunction(() => document.querySelectorAll('.hits [role="option"]').length === 1);
    await page.evaluate(() => (window.changes = []));
    await page.getByLabel('Add a mod or a word').press('Enter');
    assert.deepEqual(await changes(page), []);
    assert.equal((await draft(page)).rows.filter((r) => r.text === 'word 5').length, 1);
  });
});

test('rows, the not-switch and the choice change the draft the backend reads', async () => {
  await withContext(run.browser, async (context) => {
    const page = await mounted(context);
    await page.evaluate(() => editor.add('+#% to Fire Resistance'));
    const has = page.locator('.stash-row .has');
    assert.equal(await has.textContent(), 'With');
    await has.click();
    assert.equal(await has.getAttribute('aria-pressed'), 'true');
    await page.waitForFunction(() => document.querySelector('.stash-row .has').textContent === 'Without');
    await page.getByRole('radio', { name: 'Any of these' }).click();
    assert.deepEqual(await draft(page), {
      name: '',
      any: true,
      rows: [{ text: '+#% to Fire Resistance', min: null, max: null, not: true }],
    });
    assert.deepEqual(await changes(page), [true, true, true]);
    // Opening a kept search shows its rows and choice and calls nothing.
    const kept = {
      name: 'Rings',
      any: false,
      rows: [
        { text: 'Corrupted', min: null, max: null, not: true },
        { text: '+# to Spirit', min: 20, max: null, not: false },
      ],
    };
    await page.evaluate((k) => editor.open(k), kept);
    assert.deepEqual(await draft(page), kept);
    assert.equal(await page.getByRole('radio', { name: 'All of these' }).getAttribute('aria-checked'), 'true');
    assert.equal(await page.getByLabel('At least, for +# to Spirit').inputValue(), '20');
    assert.equal(await page.locator('.stash-row .has').first().textContent(), 'Without');
    await page.getByRole('button', { name: 'Remove Corrupted' }).click();
    await page.waitForFunction(() => document.querySelectorAll('.stash-row').length === 1);
    assert.deepEqual(
      (await draft(page)).rows.map((r) => r.text),
      ['+# to Spirit'],
    );
    assert.deepEqual(kept.rows.length, 2);
  });
});

test('with marks a row shows its name without number marks, and "Without" around it', async () => {
  await withContext(run.browser, async (context) => {
    const page = await mounted(context, { marks: true });
    const cases = [
      ['+# to maximum Life', 'To maximum Life'],
      ['+#% to Fire Resistance', 'To Fire Resistance'],
      ['#% increased Movement Speed', 'Increased Movement Speed'],
      ['-#% to Chaos Resistance', 'To Chaos Resistance'],
      ['Item Level: #', 'Item Level'],
      ['Quality: +#%', 'Quality'],
      ['Adds # to # Fire Damage', 'Adds # to # Fire Damage'],
      ['Corrupted', 'Corrupted'],
      ['rarity: unique', 'Rarity: unique'],
    ];
    for (const [text] of cases) await page.evaluate((t) => editor.add(t), text);
    const names = await page.$$eval('.stash-row > .cut', (nodes) => nodes.map((n) => n.textContent));
    assert.deepEqual(
      names,
      cases.map(([, name]) => name),
    );
    const first = page.locator('.stash-row').first();
    assert.equal(await first.locator('.has').getAttribute('aria-label'), 'With');
    await first.locator('.has').click();
    assert.equal(await first.locator('.cut').textContent(), 'Without: To maximum Life');
    assert.equal(await first.locator('.has').getAttribute('aria-label'), 'Without');
    assert.equal(await first.locator('.has').textContent(), '', 'the compact switch holds no word');
    await first.locator('.has').click();
    assert.equal(await first.locator('.cut').textContent(), 'To maximum Life');
  });
});

test('the finder offers properties, then stats without pseudo ones, then the typed words', async () => {
  await withContext(run.browser, async (context) => {
    const page = await mounted(context);
    const box = page.getByLabel('Add a mod or a word');
    await box.fill('  level  ');
    await answer(page, 'level', [
      stat('+#% total to Cold Resistance', 'pseudo'),
      stat('+# to Level of all Spell Skills'),
      stat('+# to Level of all Spell Skills', 'implicit'),
      stat('#% increased Level of Socketed Gems\nSecond line', 'rune'),
    ]);
    await page.waitForFunction(() => !document.querySelector('.hits').hidden);
    assert.deepEqual(await options(page), [
      { text: 'Item Level: #', any: false, on: true },
      { text: '+# to Level of all Spell Skills', any: false, on: false },
      { text: '#% increased Level of Socketed Gems', any: false, on: false },
      { text: 'level', any: true, on: false },
    ]);
    assert.equal(await box.getAttribute('aria-expanded'), 'true');
    // The arrows wrap at both ends.
    await box.press('ArrowUp');
    assert.equal(
      (await options(page)).findIndex((o) => o.on),
      3,
    );
    await box.press('ArrowDown');
    await box.press('ArrowDown');
    assert.equal(
      (await options(page)).findIndex((o) => o.on),
      1,
    );
    await box.press('Enter');
    // A numeric mod waits for its number: the min box takes the focus.
    assert.deepEqual(
      (await draft(page)).rows.map((r) => r.text),
      ['+# to Level of all Spell Skills'],
    );
    assert.deepEqual(await changes(page), [false]);
    assert.equal(
      await page.evaluate(() => document.activeElement.getAttribute('aria-label')),
      'At least, for +# to Level of all Spell Skills',
    );
    assert.equal(await box.inputValue(), '');
    assert.equal(await page.locator('.hits').isHidden(), true);
    // A word row is done at once and the box keeps the focus.
    await box.fill('mirrored');
    await answer(page, 'mirrored', null);
    await page.waitForFunction(() => document.querySelectorAll('.hits [role="option"]').length === 1);
    await box.press('Enter');
    assert.deepEqual(await changes(page), [false, true]);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('role')), 'combobox');
  });
});

test('the finder keeps 30 proposals at most, and Enter without a list does nothing', async () => {
  await withContext(run.browser, async (context) => {
    const page = await mounted(context);
    const box = page.getByLabel('Add a mod or a word');
    await box.fill('q');
    await answer(
      page,
      'q',
      Array.from({ length: 40 }, (_, i) => stat('+# to Quality ' + i)),
    );
    await page.waitForFunction(() => document.querySelectorAll('.hits [role="option"]').length > 0);
    const list = await options(page);
    assert.equal(list.length, 31);
    assert.equal(list[0].text, 'Quality: +#%');
    assert.equal(list[29].text, '+# to Quality 28');
    assert.deepEqual(list[30], { text: 'q', any: true, on: false });
    await box.fill('');
    assert.equal(await page.locator('.hits').isHidden(), true);
    await box.press('Enter');
    assert.deepEqual(await changes(page), []);
    assert.equal(
      await page.evaluate(() => fakeBridge.calls.filter((c) => c.name === 'price_stats').length),
      1,
      'an empty box asks nothing',
    );
  });
});

test('a slow answer for an older text is dropped and the newer one shown', async () => {
  await withContext(run.browser, async (context) => {
    const page = await mounted(context);
    const box = page.getByLabel('Add a mod or a word');
    await box.fill('fire');
    await box.fill('fire res');
    await answer(page, 'fire res', [stat('+#% to Fire Resistance')]);
    await page.waitForFunction(() => document.querySelectorAll('.hits [role="option"]').length === 2);
    await answer(page, 'fire', [stat('Adds # to # Fire Damage'), stat('+#% to Fire Resistance')]);
    // Give the stale answer its turn to draw before looking.
    await page.evaluate(() => new Promise((ok) => setTimeout(ok, 50)));
    assert.deepEqual(
      (await options(page)).map((o) => o.text),
      ['+#% to Fire Resistance', 'fire res'],
    );
    // Leaving the box drops an answer still on its way.
    await box.fill('cold');
    await box.blur();
    await answer(page, 'cold', [stat('+#% to Cold Resistance')]);
    await page.evaluate(() => new Promise((ok) => setTimeout(ok, 50)));
    assert.equal(await page.locator('.hits').isHidden(), true);
    assert.equal(await box.getAttribute('aria-expanded'), 'false');
    assert.deepEqual(page.problems, []);
  });
});

test('a pointer press on a proposal adds it and the box keeps the focus', async () => {
  await withContext(run.browser, async (context) => {
    const page = await mounted(context);
    const box = page.getByLabel('Add a mod or a word');
    await box.fill('corr');
    await answer(page, 'corr', [stat('Corrupted Blood cannot be inflicted on you')]);
    await page.getByRole('option', { name: 'Corrupted Blood cannot be inflicted on you' }).hover();
    assert.equal((await options(page))[0].on, true);
    await page.getByRole('option', { name: 'corr Any text' }).hover();
    assert.equal((await options(page))[1].on, true);
    await page.getByRole('option', { name: 'corr Any text' }).click();
    assert.deepEqual(
      (await draft(page)).rows.map((r) => r.text),
      ['corr'],
    );
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('role')), 'combobox');
    await box.fill('x');
    await box.press('Escape');
    assert.notEqual(await page.evaluate(() => document.activeElement.getAttribute('role')), 'combobox');
  });
});
