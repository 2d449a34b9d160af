// The stash panel of the overlay window: a stash search built with the
// editor, from common mods or from the searches kept in the Tools tab, and
// typed at once into the search box of the game's open stash on every
// change.
'use strict';

const InStash = (() => {
  // The longest search text the game's stash box takes.
  const LONGEST = 250;
  // Shown name, then the row it adds. The rows are the game's English texts,
  // which its search box matches; only the names are translated.
  const OFTEN = [
    ['Life', '+# to maximum Life'],
    ['Fire resistance', '+#% to Fire Resistance'],
    ['Cold resistance', '+#% to Cold Resistance'],
    ['Lightning resistance', '+#% to Lightning Resistance'],
    ['Movement speed', '#% increased Movement Speed'],
    ['Spirit', '+# to Spirit'],
    ['Item level', 'Item Level: #'],
    ['Quality', 'Quality: +#%'],
    ['Attack speed', '#% increased Attack Speed'],
    ['Unique', 'Rarity: Unique'],
    ['Corrupted', 'Corrupted'],
  ];
  const USUAL = 'Open your stash first. Every change is typed into its search box.';

  const panel = $('stash');
  // The searches kept in the Tools tab, as last answered.
  let view = { all: [] };
  // The id of the kept search being edited, null for a new one.
  let id = null;
  // The number of the latest check; an older check's answer is dropped.
  let turn = 0;
  // Whether the panel is open, and whether the backend was told a box is typed in.
  let open = false;
  let typing = false;

  const editor = Stash.editor(
    (done) => {
      mark();
      check(done);
    },
    { marks: true },
  );

  const kept = el('div', { class: 'chips kept', hidden: true });
  const finderSlot = el('div', { class: 'slot finder' }, el('div', {}, editor.finder));
  const addButton = el(
    'button',
    {
      type: 'button',
      class: 'btn small',
      'aria-expanded': 'false',
      onclick: () => showFinder(!finderSlot.classList.contains('open')),
    },
    tr('Add a mod'),
  );
  const searchButton = el(
    'button',
    { type: 'button', class: 'btn small gold', onclick: () => check(true) },
    tr('Search'),
  );
  const saveButton = el('button', { type: 'button', class: 'btn small', onclick: () => store() }, tr('Save'));
  const clearButton = el('button', { type: 'button', class: 'btn small', onclick: () => use(null) }, tr('Clear'));
  const message = el('p', { class: 'said small-text muted', role: 'status' });
  const often = OFTEN.map(([name, text]) =>
    el('button', { type: 'button', class: 'chip', 'aria-pressed': 'false', onclick: () => flip(text) }, tr(name)),
  );

  panel.append(
    el(
      'div',
      { class: 'head' },
      el('h2', {}, tr('Find in your stash')),
      el(
        'button',
        {
          type: 'button',
          class: 'icon',
          'aria-label': tr('Close'),
          onclick: () => invoke('stash_close').catch(() => {}),
        },
        icon(CROSS),
      ),
    ),
    el(
      'div',
      { class: 'body' },
      kept,
      editor.all,
      editor.rows,
      finderSlot,
      el('div', { class: 'bar-row' }, addButton, searchButton, saveButton, clearButton),
      message,
      el('hr', { class: 'thin' }),
      el('h3', {}, tr('Often searched')),
      el('div', { class: 'chips' }, often),
    ),
  );
  openSlot(finderSlot, false);

  function say(text, bad) {
    swapText(message, text);
    message.classList.toggle('warn', Boolean(bad));
    message.classList.toggle('muted', !bad);
  }

  function mark() {
    const rows = editor.draft.rows;
    OFTEN.forEach(([, text], i) =>
      setAttr(
        often[i],
        'aria-pressed',
        rows.some((r) => r.text === text),
      ),
    );
    for (const button of [searchButton, saveButton, clearButton]) button.disabled = rows.length === 0;
  }

  // A text box of the panel that has the focus lets it go, and with it the
  // keyboard goes back to the game.
  function leaveBox() {
    const at = document.activeElement;
    if (at && at.matches('input, textarea') && panel.contains(at)) at.blur();
  }

  async function check(done) {
    const mine = ++turn;
    // The draft as it is now: the player may change it while the answers
    // are on their way.
    const draft = structuredClone(editor.draft);
    let text = '';
    if (draft.rows.length) {
      try {
        text = await invoke('stash_text', { search: draft });
      } catch (e) {
        if (mine === turn) say(told(e), true);
        return;
      }
    }
    if (mine !== turn) return;
    if (text.length > LONGEST) {
      say(tr('{0} characters. The game takes 250 at most, so use fewer mods.', text.length), true);
      return;
    }
    say(tr(USUAL));
    // Still typing a number: the game gets the search once it is whole.
    if (!done) return;
    leaveBox();
    try {
      await invoke('stash_find', { search: draft });
    } catch (e) {
      if (mine === turn) say(told(e), true);
    }
  }

  function flip(text) {
    const row = editor.draft.rows.find((r) => r.text === text);
    if (row) editor.remove(row);
    else editor.add(text);
  }

  function use(entry) {
    id = entry ? entry.id : null;
    editor.open(entry ? structuredClone({ name: entry.name, any: entry.any, rows: entry.rows }) : null);
    animate(editor.rows, { opacity: 0, transform: 'translateY(6px)' }, { opacity: 1, transform: 'none' }, 180);
    showFinder(false);
    drawKept();
    mark();
    check(true);
  }

  function drawKept() {
    kept.replaceChildren(
      ...view.all.map((entry) =>
        el(
          'button',
          {
            type: 'button',
            class: 'chip cut',
            'aria-pressed': String(entry.id === id),
            onclick: () => use(entry.id === id ? null : entry),
          },
          entry.name,
        ),
      ),
    );
    setShown(kept, view.all.length > 0);
  }

  async function load() {
    try {
      view = await invoke('stash_view');
    } catch (e) {
      console.warn('stash_view', e);
      return;
    }
    if (!view.all.some((entry) => entry.id === id)) id = null;
    drawKept();
  }

  async function store() {
    const draft = editor.draft;
    const name = draft.name.trim() || (draft.rows.length ? editor.named(draft.rows[0]) : '');
    try {
      id = await invoke('stash_keep', { id, search: { ...draft, name } });
    } catch (e) {
      say(told(e), true);
      return;
    }
    await load();
    say(tr('Saved'));
  }

  function showFinder(on) {
    openSlot(finderSlot, on);
    setAttr(addButton, 'aria-expanded', on);
    if (on) editor.box.focus();
  }

  // The overlay leaves the keyboard to the game, except while the player
  // types into one of the panel's boxes.
  function setTyping(on) {
    if (typing === on) return;
    typing = on;
    invoke('stash_typing', { on }).catch((e) => console.warn('stash_typing', e));
  }
  const isBox = (node) => node instanceof Element && node.matches('input, textarea') && panel.contains(node);
  panel.addEventListener('pointerdown', (e) => {
    if (isBox(e.target)) setTyping(true);
  });
  panel.addEventListener('focusin', (e) => {
    if (isBox(e.target)) setTyping(true);
  });
  panel.addEventListener('focusout', (e) => {
    if (!isBox(e.relatedTarget)) setTyping(false);
  });
  panel.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && isBox(e.target)) e.target.blur();
  });
  addEventListener('blur', leaveBox);

  function show(on) {
    setInert(panel, !on);
    if (on === open) return;
    open = on;
    if (on) {
      say(tr(USUAL));
      mark();
      load();
    } else {
      leaveBox();
    }
    document.body.classList.toggle('stash', on);
  }

  editor.open(null);
  mark();

  return { show };
})();
