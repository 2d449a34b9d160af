// The language choice: stored choice, preferred languages, the table
// loaded before kit, and following a change made in another window.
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

const state = () => ({
  lang: LANG,
  locale: LOCALE,
  docLang: document.documentElement.lang,
  words: Object.keys(WORDS).length,
  title: document.title,
});

const choices = [
  {
    name: 'traditional Chinese falls through to the next preference',
    languages: ['zh-TW', 'de-DE'],
    lang: 'de',
    locale: 'de',
  },
  { name: 'zh-Hant alone gives English', languages: ['zh-Hant-HK'], lang: 'en', locale: 'en-GB' },
  { name: 'HK and MO are traditional too', languages: ['zh-hk', 'zh-MO', 'fr-CA'], lang: 'fr', locale: 'fr' },
  { name: 'simplified Chinese gets its table', languages: ['zh-CN'], lang: 'zh', locale: 'zh-CN' },
  { name: 'Portuguese of Portugal gets the Brazilian table', languages: ['pt-PT'], lang: 'pt', locale: 'pt-BR' },
  { name: 'unknown preferences give English', languages: ['nl-NL', 'sv'], lang: 'en', locale: 'en-GB' },
  { name: 'the first known preference wins', languages: ['nl', 'RU-ru', 'de'], lang: 'ru', locale: 'ru' },
  { name: 'a stored choice comes first', languages: ['fr-FR'], storage: { language: 'de' }, lang: 'de', locale: 'de' },
  {
    name: 'an unknown stored code is skipped',
    languages: ['fr-FR'],
    storage: { language: 'xx' },
    lang: 'fr',
    locale: 'fr',
  },
  {
    name: 'a stored English beats the preferences',
    languages: ['de-DE'],
    storage: { language: 'en' },
    lang: 'en',
    locale: 'en-GB',
  },
];

for (const c of choices) {
  test('language choice: ' + c.name, () =>
    withContext(browser, async (context) => {
      const page = await openPage(context, server, '/price.html', { languages: c.languages, storage: c.storage });
      const s = await page.evaluate(state);
      assert.equal(s.lang, c.lang);
      assert.equal(s.locale, c.locale);
      assert.equal(s.docLang, c.locale);
    }),
  );
}

test('the table is loaded before kit runs, under the page policy', () =>
  withContext(browser, async (context) => {
    const page = await openPage(context, server, '/price.html', { languages: ['de-DE'] });
    const s = await page.evaluate(state);
    assert.ok(s.words > 0, 'German table loaded');
    // translatePage ran as kit's first statement, so the table was there.
    assert.equal(s.title, 'Brindlet Preischeck');
    assert.ok(server.requests.includes('/lang/de.js'));
    assert.deepEqual(page.problems, []);
  }));

test('English loads no table', () =>
  withContext(browser, async (context) => {
    const before = server.requests.length;
    const page = await openPage(context, server, '/overlay.html', { languages: ['en-US'] });
    const s = await page.evaluate(state);
    assert.equal(s.lang, 'en');
    assert.equal(s.words, 0);
    assert.equal(s.title, 'Brindlet overlay');
    assert.deepEqual(
      server.requests.slice(before).filter((r) => r.startsWith('/lang/')),
      [],
    );
    assert.deepEqual(page.problems, []);
  }));

test('a table that fails to load leaves the page in English with the chosen language', () =>
  withContext(browser, async (context) => {
    server.refused.add('/lang/ko.js');
    try {
      const page = await openPage(context, server, '/price.html', { languages: ['ko-KR'] });
      const s = await page.evaluate(state);
      assert.equal(s.lang, 'ko');
      assert.equal(s.locale, 'ko');
      assert.equal(s.words, 0);
      assert.equal(s.title, 'Brindlet price check');
      assert.equal(await page.evaluate(() => tr('Pressed {0}.', 'F5')), 'Pressed F5.');
      assert.equal(await page.evaluate(() => typeof invoke), 'function', 'kit still ran');
    } finally {
      server.refused.delete('/lang/ko.js');
    }
  }));

test('the choice persists in local storage across pages and reloads', () =>
  withContext(browser, async (context) => {
    const main = await openPage(context, server, '/index.html', { languages: ['en-GB'] });
    assert.equal(await main.evaluate(() => LANG), 'en');
    await main.evaluate(() => localStorage.setItem('language', 'fr'));
    await main.reload();
    assert.equal(await main.evaluate(() => LANG), 'fr');
    const price = await openPage(context, server, '/price.html', { languages: ['en-GB'] });
    assert.equal(await price.evaluate(() => LANG), 'fr');
  }));

test('a language picked in one window reloads the others', () =>
  withContext(browser, async (context) => {
    const main = await openPage(context, server, '/index.html', { languages: ['en-GB'] });
    const price = await openPage(context, server, '/price.html', { languages: ['en-GB'] });
    const overlay = await openPage(context, server, '/overlay.html', { languages: ['en-GB'] });
    for (const p of [main, price, overlay]) await p.evaluate(() => (window.notReloaded = true));

    // Another key changes nothing.
    await main.evaluate(() => localStorage.setItem('other', 'x'));
    await price.waitForFunction(() => localStorage.getItem('other') === 'x');
    await new Promise((ok) => setTimeout(ok, 100));
    assert.equal(await price.evaluate(() => window.notReloaded), true);

    const reloads = [price.waitForEvent('load'), overlay.waitForEvent('load')];
    await main.evaluate(() => localStorage.setItem('language', 'de'));
    await Promise.all(reloads);
    assert.equal(await price.evaluate(() => LANG), 'de');
    assert.equal(await price.evaluate(() => document.title), 'Brindlet Preischeck');
    assert.equal(await overlay.evaluate(() => LANG), 'de');
    assert.equal(await price.evaluate(() => window.notReloaded), undefined);
    // The window that made the change keeps its page; it reloads by itself.
    assert.equal(await main.evaluate(() => window.notReloaded), true);
    assert.equal(await main.evaluate(() => LANG), 'en');
  }));

test('carried is read once from session storage and removed', () =>
  withContext(browser, async (context) => {
    const page = await openPage(context, server, '/index.html');
    assert.deepEqual(await page.evaluate(() => carried), {});
    await page.evaluate(() => sessionStorage.setItem('carried', JSON.stringify({ view: 'market', question: 'Why?' })));
    await page.reload();
    assert.deepEqual(await page.evaluate(() => carried), { view: 'market', question: 'Why?' });
    assert.equal(await page.evaluate(() => sessionStorage.getItem('carried')), null);
    await page.reload();
    assert.deepEqual(await page.evaluate(() => carried), {});
    for (const bad of ['{not json', '"text"', '[1,2]', 'null']) {
      await page.evaluate((b) => sessionStorage.setItem('carried', b), bad);
      await page.reload();
      assert.deepEqual(await page.evaluate(() => carried), {}, bad);
      assert.deepEqual(page.problems, [], bad);
    }
  }));

test('LANGUAGES and known', () =>
  withContext(browser, async (context) => {
    const page = await openPage(context, server, '/index.html');
    const r = await page.evaluate(() => ({
      codes: LANGUAGES.map(([c]) => c),
      pt: LANGUAGES.find(([c]) => c === 'pt')[1],
      known: ['en', 'zh', 'xx', 'EN', ''].map(Lang.known),
    }));
    assert.deepEqual(r.codes, ['en', 'vi', 'de', 'es', 'fr', 'pt', 'ru', 'ko', 'zh']);
    assert.equal(r.pt, 'Português (Brasil)');
    assert.deepEqual(r.known, [true, true, false, false, false]);
  }));
