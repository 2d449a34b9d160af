// Page language: the choice, its translation table and the lookups every
// page script uses. Loaded first on every page, before kit.
'use strict';

const Lang = (() => {
  // The words of the page's language, filled by its table (lang/<code>.js)
  // before the next script runs. No prototype, so that no key meets a
  // built-in member of objects.
  const WORDS = Object.create(null);
  // Message patterns of told, built on first use.
  let shapes = null;

  const LANGUAGES = [
    ['en', 'English'],
    ['vi', 'Tiếng Việt'],
    ['de', 'Deutsch'],
    ['es', 'Español'],
    ['fr', 'Français'],
    ['pt', 'Português (Brasil)'],
    ['ru', 'Русский'],
    ['ko', '한국어'],
    ['zh', '简体中文'],
  ];

  // Names the program gives to triggers itself; names the player typed are
  // shown as typed.
  const OWN_NAMES = ['Life flask', 'Mana flask', 'Energy shield', 'New trigger'];

  // What the backend's key-clash messages say a key is already used for.
  const USES = ['starts and stops the app', 'checks prices'];

  function known(code) {
    return LANGUAGES.some(([c]) => c === code);
  }

  const LANG = (() => {
    const wanted = [];
    let stored = null;
    try {
      stored = localStorage.getItem('language');
    } catch (_) {
      // Storage switched off: follow the preferences alone.
    }
    if (stored !== null) wanted.push(stored);
    // Traditional Chinese must not get the simplified table.
    for (const p of navigator.languages || [navigator.language]) {
      if (!/^zh-(TW|HK|MO|Hant)/i.test(p)) wanted.push(p);
    }
    for (const w of wanted) {
      const code = String(w).slice(0, 2).toLowerCase();
      if (known(code)) return code;
    }
    return 'en';
  })();

  const LOCALE = { en: 'en-GB', pt: 'pt-BR', zh: 'zh-CN' }[LANG] || LANG;

  // One-shot record the page hands to itself over a reload.
  const carried = (() => {
    let text = null;
    try {
      text = sessionStorage.getItem('carried');
      sessionStorage.removeItem('carried');
    } catch (_) {
      return {};
    }
    if (text === null) return {};
    try {
      const value = JSON.parse(text);
      return value !== null && typeof value === 'object' && !Array.isArray(value) ? value : {};
    } catch (_) {
      return {};
    }
  })();

  document.documentElement.lang = LOCALE;

  // The table must fill WORDS before the next script of the page runs, so it
  // is written into the document while it is being parsed.
  if (LANG !== 'en') document.write('<script src="lang/' + LANG + '.js"></script>');

  // Another window picked a language: follow it.
  addEventListener('storage', (e) => {
    if (e.key === 'language' && e.storageArea === localStorage) location.reload();
  });

  function fill(text, values) {
    return String(text).replace(/\{(\d)\}/g, (_, d) => {
      const v = values[Number(d)];
      return v === undefined || v === null ? '' : String(v);
    });
  }

  function tr(text, ...values) {
    let key = text;
    if (Array.isArray(text) && Array.isArray(text.raw)) {
      // Used as a template tag: the fixed parts joined by "{0}", "{1}", ...
      key = text[0];
      for (let i = 1; i < text.length; i++) key += '{' + (i - 1) + '}' + text[i];
    }
    key = String(key);
    const said = key in WORDS ? WORDS[key] : key;
    return values.length ? fill(said, values) : said;
  }

  function given(name) {
    return OWN_NAMES.includes(name) ? tr(name) : name;
  }

  function lower(text) {
    return LANG === 'en' ? String(text).toLowerCase() : text;
  }

  function told(e) {
    // The keys of backend messages that carry values, each as a pattern that
    // matches a whole text, "{d}" standing for any text.
    function messageShapes() {
      const starts = [
        'Some of what',
        'Pick a key for',
        'The area of',
        'Screen checks per second must',
        "{0} can't be used",
        '{0} is already used',
        '{0} already {1}',
        'You can keep at most',
      ];
      const literal = (t) => t.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
      return Object.keys(WORDS)
        .filter((key) => starts.some((s) => key.startsWith(s)))
        .map((key) => {
          const order = [];
          let source = '^';
          let last = 0;
          for (const m of key.matchAll(/\{(\d)\}/g)) {
            source += literal(key.slice(last, m.index)) + '([\\s\\S]*?)';
            order.push(Number(m[1]));
            last = m.index + m[0].length;
          }
          return { key, pattern: new RegExp(source + literal(key.slice(last)) + '$'), order };
        });
    }

    const text = e instanceof Error ? e.message : String(e);
    if (LANG === 'en' || text in WORDS) return tr(text);
    if (shapes === null) shapes = messageShapes();
    for (const shape of shapes) {
      const m = shape.pattern.exec(text);
      if (!m) continue;
      const values = [];
      shape.order.forEach((d, i) => {
        const part = m[i + 1];
        // A sentence or a use phrase of the backend's, else a key or trigger name.
        values[d] = part.endsWith('.') || USES.includes(part) ? told(part) : given(part);
      });
      return fill(WORDS[shape.key], values);
    }
    return text;
  }

  function translatePage() {
    if (LANG === 'en') return;
    document.title = tr(document.title);
    if (document.body) {
      const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      for (let node = walk.nextNode(); node; node = walk.nextNode()) {
        const text = node.nodeValue;
        const key = text.trim();
        if (!key || !(key in WORDS)) continue;
        const at = text.length - text.trimStart().length;
        node.nodeValue = text.slice(0, at) + WORDS[key] + text.slice(at + key.length);
      }
    }
    for (const e of document.querySelectorAll('[aria-label], [data-tip]')) {
      for (const name of ['aria-label', 'data-tip']) {
        const value = e.getAttribute(name);
        if (value !== null) e.setAttribute(name, tr(value));
      }
    }
  }

  return { LANGUAGES, LANG, LOCALE, WORDS, carried, known, fill, tr, given, lower, told, translatePage };
})();

const { LANGUAGES, LANG, LOCALE, WORDS, carried, tr, given, lower, told, translatePage } = Lang;
