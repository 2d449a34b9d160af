// Translation lookups: tr, fill, given, lower, told and translatePage.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startServer, launch, openPage, withContext } = require('../support');

let server;
let browser;
let context;
let german;
let english;
before(async () => {
  server = await startServer();
  browser = await launch();
  context = await browser.newContext({ locale: 'en-GB' });
  german = await openPage(context, server, '/static.html', { languages: ['de-DE'] });
  english = await openPage(context, server, '/static.html', { languages: ['en-GB'] });
});
after(async () => {
  await context?.close();
  await browser?.close();
  await server?.close();
});

test('tr looks keys up and fills placeholders', async () => {
  const cases = [
    // [page, key, values, expected]
    ['de', 'Market', [], 'Markt'],
    ['de', 'Not in the table', [], 'Not in the table'],
    ['de', '{0} ago', [], 'vor {0}'],
    ['de', '{0} ago', ['3 min'], 'vor 3 min'],
    ['de', 'Sync {0}', ['builds'], 'builds syncen'],
    [
      'de',
      '{0} already {1}. Pick another key for {2}.',
      ['F5', 'x', 'y'],
      'F5 ist schon belegt: x. Wähle eine andere Taste für y.',
    ],
    ['de', 'Missing {0} and {1}', ['a'], 'Missing a and '],
    ['de', 'Count {0}', [0], 'Count 0'],
    ['de', '1 death', [], '1 Tod'],
    ['de', '{0} deaths', [3], '3 Tode'],
    ['de', 'Braces {x} and {10} stay', ['v'], 'Braces {x} and {10} stay'],
    // The table has no prototype: built-in member names are not keys.
    ['de', 'constructor', [], 'constructor'],
    ['de', 'toString', [], 'toString'],
    ['de', '__proto__', [], '__proto__'],
    ['en', 'Market', [], 'Market'],
    ['en', '{0} ago', ['2 h'], '2 h ago'],
  ];
  for (const [lang, key, values, expected] of cases) {
    const page = lang === 'de' ? german : english;
    assert.equal(await page.evaluate(([k, v]) => tr(k, ...v), [key, values]), expected, key);
  }
});

test('tr as a template tag joins the fixed parts with numbered placeholders', async () => {
  const r = await german.evaluate(() => {
    const key = 'F5';
    const n = 3;
    const who = 'Ana';
    return {
      one: tr`Pressed ${key}.`,
      none: tr`Market`,
      unknown: tr`${who} has ${n} items`,
      reordered: tr`${n} deaths`,
    };
  });
  assert.equal(r.one, 'F5 gedrückt.');
  assert.equal(r.none, 'Markt');
  assert.equal(r.unknown, 'Ana has 3 items');
  assert.equal(r.reordered, '3 Tode');
});

test('fill replaces one-digit placeholders by position', async () => {
  const cases = [
    ['{1}-{0}-{2}', ['a', 'b'], 'b-a-'],
    ['{0}{0}', ['x'], 'xx'],
    ['{0} of {1}', [null, undefined], ' of '],
    ['{0}', [false], 'false'],
    ['no placeholders', ['a'], 'no placeholders'],
    ['{9}', ['0', '1', '2', '3', '4', '5', '6', '7', '8', 'nine'], 'nine'],
    ['$& {0}', ['$1'], '$& $1'],
  ];
  for (const [text, values, expected] of cases) {
    assert.equal(await german.evaluate(([t, v]) => Lang.fill(t, v), [text, values]), expected, text);
  }
});

test('given translates only the names the program gives', async () => {
  const r = await german.evaluate(() => ['Life flask', 'Mana flask', 'My flask', 'life flask'].map(given));
  assert.deepEqual(r, ['Lebensflasche', 'Manaflasche', 'My flask', 'life flask']);
  assert.equal(await english.evaluate(() => given('Life flask')), 'Life flask');
});

test('lower is English-only', async () => {
  assert.equal(await english.evaluate(() => lower('Market Search')), 'market search');
  assert.equal(await german.evaluate(() => lower('Markt Suche')), 'Markt Suche');
});

test('told translates backend messages, filling their parts', async () => {
  const cases = [
    // Whole texts of the table.
    ['That key is gone.', 'Diese Taste gibt es nicht mehr.'],
    // A trigger name the program gave is translated, a typed one kept.
    ['Pick a key for Life flask.', 'Wähle eine Taste für Lebensflasche.'],
    ['Pick a key for My big flask.', 'Wähle eine Taste für My big flask.'],
    // A use phrase is translated, the key's name kept as sent.
    [
      'F5 already checks prices. Pick another key for Mana flask.',
      'F5 ist schon belegt: prüft Preise. Wähle eine andere Taste für Manaflasche.',
    ],
    [
      'Ctrl+P already starts and stops the app. Pick another key for Flask 3.',
      'Ctrl+P ist schon belegt: startet und stoppt die App. Wähle eine andere Taste für Flask 3.',
    ],
    // A part that is a sentence goes through told again.
    [
      "Some of what you changed wasn't saved: Pick a key for Life flask.",
      'Manches wurde nicht gespeichert: Wähle eine Taste für Lebensflasche.',
    ],
    [
      'Screen checks per second must be between 1 and 30.',
      'Bildschirmprüfungen pro Sekunde müssen zwischen 1 und 30 liegen.',
    ],
    ['The area of Life flask is too small.', 'Der Bereich von Lebensflasche ist zu klein.'],
    ["Scroll Lock can't be used as a key.", 'Scroll Lock kann nicht als Taste dienen.'],
    // Keys that do not begin like a message with values are no patterns.
    ['Saved builds.', 'Saved builds.'],
    // Unknown texts stay in English.
    ['Something else went wrong', 'Something else went wrong'],
    ['Pick a key for Life flask', 'Pick a key for Life flask'],
    ['', ''],
  ];
  for (const [text, expected] of cases) {
    assert.equal(await german.evaluate((t) => told(t), text), expected, text);
  }
});

test('told turns any rejection value into a text', async () => {
  const r = await german.evaluate(() => [told(new Error('That key is gone.')), told(42), told(null)]);
  assert.deepEqual(r, ['Diese Taste gibt es nicht mehr.', '42', 'null']);
});

test('told in English answers the text unchanged', async () => {
  const r = await english.evaluate(() => [told('Pick a key for Life flask.'), told(new Error('Nope.'))]);
  assert.deepEqual(r, ['Pick a key for Life flask.', 'Nope.']);
});

test('translatePage translates the page text, title and attributes', async () => {
  const r = await german.evaluate(() => ({
    title: document.title,
    close: $('close').firstChild.nodeValue,
    mixed: $('mixed').textContent,
    nested: $('nested').innerHTML,
    label: $('labelled').getAttribute('aria-label'),
    tip: $('labelled').getAttribute('data-tip'),
    button: $('labelled').textContent,
  }));
  assert.deepEqual(r, {
    title: 'Markt',
    close: '  Schließen\n',
    mixed: 'Close now',
    nested: '<b>Einstellungen</b> and <i> Markt </i>',
    label: 'Einstellungen',
    tip: 'Schließen',
    button: 'Go',
  });
  assert.deepEqual(german.problems, []);
});

test('translatePage in French keeps the blanks around a word', () =>
  withContext(browser, async (ctx) => {
    const page = await openPage(ctx, server, '/static.html', { languages: ['fr-FR'] });
    assert.equal(await page.evaluate(() => $('close').firstChild.nodeValue), '  Fermer\n');
    assert.equal(await page.evaluate(() => $('labelled').getAttribute('aria-label')), 'Paramètres');
  }));

test('translatePage in English changes nothing', async () => {
  const r = await english.evaluate(() => ({
    title: document.title,
    close: $('close').firstChild.nodeValue,
    label: $('labelled').getAttribute('aria-label'),
  }));
  assert.deepEqual(r, { title: 'Market', close: '  Close\n', label: 'Settings' });
});
