// The editor of a stash search: its rows (mod texts, item properties or any
// words), the choice between all and any of them, and the finder that
// proposes mod texts while the player types. The main window's Tools tab and
// the overlay's stash panel build one each. The editor only edits a draft;
// the backend turns a draft into the text for the game's search box.
// Also the small list helpers those pages use for their own lists.
'use strict';

const Stash = (() => {
  // How many finders were built, which makes each one's list id its own.
  let finderCount = 0;

  const MOST_ROWS = 20;
  const MOST_PROPOSALS = 30;
  // Item properties the game's search box knows, offered beside the mod texts.
  const PROPERTIES = ['Item Level: #', 'Quality: +#%'];
  const ROW_MS = 180;

  function cross(label, onclick) {
    return el(
      'button',
      { class: 'icon', type: 'button', 'aria-label': label, 'data-tip': tr('Remove'), onclick },
      icon(CROSS),
    );
  }

  // Folds a row away and removes it; the promise ends after the removal.
  function leaveRow(node) {
    node.inert = true;
    const height = node.getBoundingClientRect().height;
    node.style.overflow = 'hidden';
    return animate(node, { height: height + 'px', opacity: 1 }, { height: '0px', opacity: 0 }, ROW_MS).then(() =>
      node.remove(),
    );
  }

  function enterRow(node) {
    const height = node.getBoundingClientRect().height;
    if (height <= 0) return Promise.resolve();
    node.style.overflow = 'hidden';
    return animate(node, { height: '0px', opacity: 0 }, { height: height + 'px', opacity: 1 }, ROW_MS).then(() => {
      node.style.overflow = '';
    });
  }

  // A row's text without its number marks, for the overlay's narrow rows:
  // "+#% to Fire Resistance" reads "To Fire Resistance", "Item Level: #"
  // reads "Item Level".
  function named(text) {
    const bare = String(text)
      .replace(/^[+-]?#%? /, '')
      .replace(/:? ?\+?#%?$/, '');
    return bare.charAt(0).toUpperCase() + bare.slice(1);
  }

  // What a min or max box holds: a number above 0, else nothing. A decimal
  // comma counts as a point.
  function boundOf(text) {
    const written = String(text).trim().replace(',', '.');
    const value = Number(written);
    return written !== '' && Number.isFinite(value) && value > 0 ? value : null;
  }

  function sameWords(text, words) {
    const low = text.toLowerCase();
    return words.every((w) => low.includes(w));
  }

  function stashEditor(changed, options) {
    const marks = Boolean(options && options.marks);
    const nodes = new WeakMap();
    const editor = { draft: { name: '', any: false, rows: [] } };

    const all = choice(
      tr('What an item needs'),
      [
        [false, tr('All of these')],
        [true, tr('Any of these')],
      ],
      (any) => {
        editor.draft.any = any;
        all.set(any);
        changed(true);
      },
    );
    all.set(false);

    const rows = el('div', { class: 'stash-rows' + (marks ? ' marks' : '') });

    function shownName(row) {
      if (!marks) return row.text;
      return row.not ? tr('Without: {0}', named(row.text)) : named(row.text);
    }

    function boundBox(row, side) {
      const box = el('input', {
        class: 'least',
        type: 'text',
        inputmode: 'decimal',
        autocomplete: 'off',
        spellcheck: 'false',
        placeholder: side === 'min' ? tr('Min') : tr('Max'),
        'aria-label': side === 'min' ? tr('At least, for {0}', row.text) : tr('At most, for {0}', row.text),
      });
      if (row[side] !== null && row[side] !== undefined) box.value = String(row[side]);
      box.addEventListener('input', () => {
        row[side] = boundOf(box.value);
        changed(false);
      });
      box.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter') return;
        e.preventDefault();
        changed(true);
      });
      return box;
    }

    function rowOf(row) {
      const name = el('span', { class: 'cut' }, shownName(row));
      const has = el('button', { class: 'has', type: 'button', 'aria-pressed': String(row.not) });
      const dressHas = (animated) => {
        if (marks) setAttr(has, 'aria-label', row.not ? tr('Without') : tr('With'));
        else if (animated) swapText(has, row.not ? tr('Without') : tr('With'));
        else has.textContent = row.not ? tr('Without') : tr('With');
      };
      if (marks) has.append(el('i', { 'aria-hidden': 'true' }));
      dressHas(false);
      has.addEventListener('click', () => {
        row.not = !row.not;
        setAttr(has, 'aria-pressed', row.not);
        dressHas(true);
        if (marks) setText(name, shownName(row));
        changed(true);
      });
      const numeric = row.text.includes('#');
      const node = el(
        'div',
        { class: 'stash-row' },
        has,
        name,
        numeric ? boundBox(row, 'min') : null,
        numeric ? boundBox(row, 'max') : null,
        cross(tr('Remove {0}', row.text), () => editor.remove(row)),
      );
      nodes.set(row, node);
      return node;
    }

    // Finder.
    const listId = 'stash-hits-' + ++finderCount;
    const box = el('input', {
      type: 'text',
      role: 'combobox',
      autocomplete: 'off',
      spellcheck: 'false',
      'aria-autocomplete': 'list',
      'aria-expanded': 'false',
      'aria-controls': listId,
      'aria-label': tr('Add a mod or a word'),
      placeholder: tr('Type a mod or any word'),
    });
    const hits = el('div', { class: 'hits', role: 'listbox', id: listId, hidden: true });
    const finder = el('div', { class: 'find stash-find' + (marks ? ' marks' : '') }, box, hits);
    let turn = 0;
    let offered = [];
    let current = 0;
    // The newest look-up, settled once its hits are offered (or dropped).
    let searching = Promise.resolve();

    function mark(at) {
      current = at;
      [...hits.children].forEach((option, i) => setAttr(option, 'aria-selected', i === at));
      const option = hits.children[at];
      if (option) {
        setAttr(box, 'aria-activedescendant', option.id);
        option.scrollIntoView({ block: 'nearest' });
      } else box.removeAttribute('aria-activedescendant');
    }

    function offer(texts, typed) {
      const wasShown = !hits.hidden;
      offered = typed ? [...texts, typed] : [];
      hits.replaceChildren(
        ...offered.map((text, i) => {
          const option = el(
            'div',
            { role: 'option', id: listId + '-' + i, 'aria-selected': 'false' },
            el('span', { class: 'cut' }, text),
            i === texts.length ? el('span', { class: 'kind' }, tr('Any text')) : null,
          );
          option.addEventListener('pointermove', () => {
            if (current !== i) mark(i);
          });
          option.addEventListener('pointerdown', (e) => {
            // The box keeps the focus, so the player can go on typing.
            e.preventDefault();
            add(text, true);
          });
          return option;
        }),
      );
      const shown = offered.length > 0;
      setShown(hits, shown);
      setAttr(box, 'aria-expanded', shown);
      mark(shown ? 0 : -1);
      if (shown && !wasShown) {
        animate(hits, { opacity: 0, transform: 'translateY(-6px)' }, { opacity: 1, transform: 'none' }, 160);
      }
    }

    function find() {
      searching = look(++turn, box.value.trim());
      return searching;
    }

    async function look(mine, typed) {
      if (!typed) {
        offer([], '');
        return;
      }
      let stats = null;
      try {
        stats = await invoke('price_stats', { text: typed });
      } catch (e) {
        console.warn('price_stats', e);
      }
      if (mine !== turn) return;
      const words = typed.toLowerCase().split(/\s+/).filter(Boolean);
      const texts = [];
      const put = (text) => {
        if (texts.length < MOST_PROPOSALS && !texts.includes(text)) texts.push(text);
      };
      for (const property of PROPERTIES) if (sameWords(property, words)) put(property);
      for (const stat of stats || []) {
        if (stat && stat.kind !== 'pseudo' && typeof stat.text === 'string') put(stat.text.split('\n')[0]);
      }
      offer(texts, typed);
    }

    box.addEventListener('input', find);
    box.addEventListener('focus', find);
    box.addEventListener('blur', () => {
      // An answer still on its way is dropped.
      turn++;
      offer([], '');
    });
    box.addEventListener('keydown', (e) => {
      const step = { ArrowDown: 1, ArrowUp: -1 }[e.key];
      if (e.key === 'Escape') {
        e.preventDefault();
        box.blur();
      } else if (e.key === 'Enter') {
        e.preventDefault();
        // The list may still show the hits of a shorter text while those of
        // what is typed now are on their way: Enter takes the newer ones. A
        // box left meanwhile adds nothing.
        const mine = turn;
        searching.then(() => {
          if (mine === turn && offered.length) add(offered[current], true);
        });
      } else if (step && offered.length) {
        e.preventDefault();
        mark((current + step + offered.length) % offered.length);
      }
    });

    function add(text, typed) {
      text = String(text);
      const draft = editor.draft;
      if (!text.trim() || draft.rows.length >= MOST_ROWS || draft.rows.some((r) => r.text === text)) return false;
      const row = { text, min: null, max: null, not: false };
      draft.rows.push(row);
      const node = rowOf(row);
      rows.append(node);
      enterRow(node);
      const numeric = text.includes('#');
      if (typed) {
        box.value = '';
        find();
        (numeric ? node.querySelector('.least') : box).focus();
      }
      changed(!(typed && numeric));
      return true;
    }

    editor.all = all;
    editor.rows = rows;
    editor.box = box;
    editor.finder = finder;
    editor.add = (text) => add(text, false);
    editor.remove = (row) => {
      const at = editor.draft.rows.indexOf(row);
      if (at < 0) return;
      editor.draft.rows.splice(at, 1);
      const node = nodes.get(row);
      if (node) {
        // The focus would go with the row; the finder's box takes it.
        if (node.contains(document.activeElement)) box.focus({ preventScroll: true });
        leaveRow(node);
      }
      changed(true);
    };
    editor.open = (search) => {
      const draft = { name: '', any: false, rows: [], ...(search || {}) };
      draft.any = Boolean(draft.any);
      draft.rows = (draft.rows || []).map((r) => ({
        text: String(r.text),
        min: typeof r.min === 'number' ? r.min : null,
        max: typeof r.max === 'number' ? r.max : null,
        not: Boolean(r.not),
      }));
      editor.draft = draft;
      all.set(draft.any);
      rows.replaceChildren(...draft.rows.map(rowOf));
    };
    editor.named = shownName;
    return editor;
  }

  return { editor: stashEditor, cross, leaveRow };
})();
