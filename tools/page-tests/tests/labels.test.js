// Short stat labels and the backend's texts with the shipped Russian and
// German tables: a label is the table's text whole, and the browser's
// failure text is translated by told.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startServer, launch, openPage } = require('../support');
const { readTable } = require('../../lang-lint');

const LANG_DIR = path.resolve(__dirname, '../../../ui/lang');

let server;
let browser;
let context;
const pages = {};
before(async () => {
  server = await startServer();
  browser = await launch();
  context = await browser.newContext({ locale: 'en-GB' });
  for (const code of ['ru', 'de']) {
    const page = await openPage(context, server, '/trade.html', { languages: [code] });
    // The shipped table, not the smaller one the other page tests use.
    const { words } = readTable(path.join(LANG_DIR, code + '.js'));
    await page.evaluate(
      (table) => {
        for (const k of Object.keys(WORDS)) delete WORDS[k];
        Object.assign(WORDS, table);
      },
      { ...words },
    );
    pages[code] = { page, words };
  }
});
after(async () => {
  await context?.close();
  await browser?.close();
  await server?.close();
});

// One stat text for each LABELS row, in the rows' order, and the label it
// gets. A text is made to reach its own row, past the rows above it.
const STATS = [
  ['+52 to maximum Energy Shield', 'ES'],
  ['12% increased Rarity of Items found', 'Rarity'],
  ['25% increased Movement Speed', 'Speed'],
  ['10% increased Attack Speed', 'Attack'],
  ['14% increased Cast Speed', 'Cast'],
  ['+1.5% to Critical Hit Chance', 'Crit'],
  ['+30% to Fire Resistance', 'Fire'],
  ['+30% to Cold Resistance', 'Cold'],
  ['+30% to Lightning Resistance', 'Light'],
  ['+17% to Chaos Resistance', 'Chaos'],
  ['Adds 5 to 9 Physical Damage to Attacks', 'Phys'],
  ['+10% to all Elemental Resistances', 'Res'],
  ['+25 to Strength', 'Str'],
  ['+25 to Dexterity', 'Dex'],
  ['+25 to Intelligence', 'Int'],
  ['+9 to all Attributes', 'Attr'],
  ['+30 to Spirit', 'Spirit'],
  ['+60 to maximum Mana', 'Mana'],
  ['+80 to maximum Life', 'Life'],
  ['+120 to Evasion Rating', 'Evasion'],
  ['+150 to Armour', 'Armour'],
  ['+200 to Accuracy Rating', 'Acc'],
  ['40% increased Stun Threshold', 'Stun'],
  ['+2 to Level of all Minion Skills', 'Level'],
  ['20% increased Damage with Bows', 'Damage'],
  ['8% increased Skill Speed', 'Speed'],
];

test('every LABELS row gives the table text of its label whole', async () => {
  const rows = await pages.ru.page.evaluate(() => LABELS.map((row) => row[1]));
  assert.equal(STATS.length, rows.length, 'one stat text per row');
  assert.deepEqual(
    STATS.map(([, english]) => english),
    rows,
    'the texts follow the rows',
  );
  for (const code of ['ru', 'de']) {
    const { page, words } = pages[code];
    const got = await page.evaluate(
      (texts) => texts.map((t) => label(t)),
      STATS.map(([text]) => text),
    );
    STATS.forEach(([text, english], i) => assert.equal(got[i], words[english], code + ': ' + text));
  }
});

test('a fact label, the fallback "Mod" and the English fallback word', async () => {
  for (const code of ['ru', 'de']) {
    const { page, words } = pages[code];
    const got = await page.evaluate(() => ({
      facts: Object.values(FACT_LABELS).map((english) => [english, tr(english)]),
      mod: label('+1 to the number of things'),
      word: label('Grants Overwhelming Presence'),
      short: label('Has Elusive'),
    }));
    for (const [english, shown] of got.facts) assert.equal(shown, words[english], code + ': ' + english);
    assert.equal(got.mod, words.Mod, code);
    // The stat's own English word is cut the same in every language.
    assert.equal(got.word, 'Grants');
    assert.equal(got.short, 'Has');
  }
  // A word longer than 7 letters is cut to 7.
  assert.equal(await pages.de.page.evaluate(() => label('Overwhelming presence')), 'Overwhe');
});

test("no code cuts a translation, even one over the tables' limit", async () => {
  const got = await pages.de.page.evaluate(() => {
    const kept = WORDS.Life;
    WORDS.Life = 'Lebenskraft';
    try {
      return label('+80 to maximum Life');
    } finally {
      WORDS.Life = kept;
    }
  });
  assert.equal(got, 'Lebenskraft');
});

test('told translates the browser failure texts of both systems', async () => {
  const texts = [
    "Your browser couldn't be opened. Pick a default browser in your system settings, then try again.",
    "Your browser couldn't be opened. Pick a default browser in Windows, then try again.",
  ];
  for (const code of ['ru', 'de']) {
    const { page, words } = pages[code];
    const got = await page.evaluate((list) => list.map((t) => told(new Error(t))), texts);
    texts.forEach((t, i) => {
      assert.ok(words[t], code + ' has a key for ' + t);
      assert.equal(got[i], words[t], code + ': ' + t);
    });
  }
  assert.notEqual(pages.de.words[texts[0]], pages.de.words[texts[1]], 'each system keeps its own wording');
});
