// The Tools tab: the stash searches kept on this PC, the play sessions read
// from the game's own log, and the notes the overlay shows over the game.
// The backend keeps all three; the page draws what it is answered and sends
// every change at once or after a short pause.
'use strict';

const Tools = (() => {
  // The timer of the Progress pane's next ask, 0 when none is set.
  let tickTimer = 0;

  const host = $('tools');
  const KEEP_MS = 400;
  const WRITE_MS = 500;
  const TICK_MS = 5000;
  // The game cuts a longer search text; a long one may be cut already.
  const LONGEST = 250;
  const LONG = 50;
  const TITLE_CHARS = 60;
  const NOTE_CHARS = 20000;

  // A two-column pane: a list beside the pane's content.
  function splitPane(...items) {
    const side = el('div', { class: 'split-list' }, items);
    const body = el('div', { class: 'split-body' });
    const node = el('div', { class: 'split' }, side, body);
    node.side = side;
    node.body = body;
    return node;
  }

  const slideIn = (node) =>
    animate(node, { opacity: 0, transform: 'translateY(6px)' }, { opacity: 1, transform: 'none' }, 180);

  function titleBox(label, placeholder) {
    return el('input', {
      class: 'title-box',
      type: 'text',
      maxlength: String(TITLE_CHARS),
      spellcheck: 'false',
      autocomplete: 'off',
      'aria-label': label,
      placeholder,
    });
  }

  function emptyState() {
    const heading = el('h2');
    const line = el('p', { class: 'muted' });
    const node = el('div', { class: 'empty' }, heading, line);
    node.say = (head, text) => {
      setText(heading, head);
      setText(line, text || '');
      setShown(line, Boolean(text));
    };
    return node;
  }

  // Redraws a list whose rows are buttons with a data-key; the focused row
  // keeps the focus over the redraw.
  function redrawList(list, rows) {
    const focused = list.contains(document.activeElement) ? document.activeElement.closest('[data-key]') : null;
    const key = focused ? focused.dataset.key : null;
    list.replaceChildren(...rows);
    if (key === null) return;
    const again = [...list.querySelectorAll('[data-key]')].find((b) => b.dataset.key === key);
    if (again) again.focus({ preventScroll: true });
  }

  function sure(title, text) {
    return ask(title, text, [[tr('Keep it')], [tr('Remove'), 'danger']]).then((picked) => picked === 1);
  }

  // --- Stash search ---

  const stash = (() => {
    let id = null;
    // Null until the first answer: an empty list is not told before it is known.
    let view = null;
    let written = '';
    let saving = 0;
    let turn = 0;
    let listed = null;
    let busyShown = null;
    // Stores run one after the other, so that a second store of a new search
    // updates the search the first one kept instead of keeping another.
    let storing = Promise.resolve();

    const editor = Stash.editor(() => changed(true));
    const fresh = el(
      'button',
      { class: 'btn small wide', type: 'button', onclick: () => open(null) },
      tr('New search'),
    );
    const list = el('div', { class: 'kept-list' });
    const listNote = el('p', { class: 'list-note', hidden: true });
    const pane = splitPane(fresh, list, listNote);

    const name = titleBox(tr('Name'), tr('Name this search'));
    name.addEventListener('input', () => {
      editor.draft.name = name.value;
      keepSoon();
    });
    const code = el('code', { class: 'written' });
    const copy = el('button', { class: 'btn gold', type: 'button', onclick: () => copyText() }, tr('Copy'));
    const saveButton = el('button', { class: 'btn', type: 'button', onclick: () => saveNow() }, tr('Save'));
    const size = el('p', { class: 'size', role: 'status' });
    const shownSwitch = toggle(tr('Open it over the game'), (on) => {
      App.cfg.stash.shown = on;
      saveSoon();
      show();
    });
    const key = keyButton(tr('Key for stash search'), {
      combo: true,
      text: () => (App.cfg ? App.cfg.stash.shortcut : ''),
      onKey: (shortcut) => {
        App.cfg.stash.shortcut = shortcut;
        saveSoon();
        show();
      },
    });
    const busy = el('p', { class: 'warn small-text', role: 'status' });
    const keySlot = el('div', { class: 'slot' }, el('div', {}, field(tr('Key'), key), busy));
    const editing = el(
      'div',
      { class: 'stash-edit' },
      name,
      editor.all,
      editor.rows,
      editor.finder,
      el('hr', { class: 'rule' }),
      code,
      el('div', { class: 'bar-row' }, copy, saveButton),
      size,
    );
    pane.body.append(editing, el('hr', { class: 'rule' }), field(tr('Open it over the game'), shownSwitch), keySlot);
    openSlot(keySlot, false);

    function show() {
      if (!App.cfg) return;
      shownSwitch.set(App.cfg.stash.shown);
      key.show();
      busyShown = Boolean(App.status && App.status.stash_key_busy);
      setText(busy, busyShown ? tr('Another app uses {0}. Close it or change the key.', App.cfg.stash.shortcut) : '');
      openSlot(keySlot, App.cfg.stash.shown);
    }

    function drawText() {
      const rows = editor.draft.rows.length;
      const has = written !== '';
      setText(code, has ? written : tr('Add a mod to see the search text.'));
      code.classList.toggle('hinted', !has);
      copy.disabled = !has;
      saveButton.disabled = rows === 0;
      setShown(saveButton, id === null);
      const n = written.length;
      let line = '';
      if (!has) line = id !== null && rows === 0 ? tr("An empty search isn't saved.") : '';
      else if (n > LONGEST) line = tr('{0} characters. The game takes 250 at most, so use fewer mods.', n);
      else if (n > LONG) line = tr('{0} characters. If the game cuts it off, use fewer mods.', n);
      else line = tr('{0} characters', n);
      setText(size, line);
      size.classList.toggle('warn', n > LONGEST);
      size.classList.toggle('muted', n <= LONGEST);
    }

    // `edited` is false when a search was only opened: nothing to keep then.
    async function changed(edited) {
      const mine = ++turn;
      const draft = editor.draft;
      let text = '';
      if (draft.rows.length) {
        try {
          text = await invoke('stash_text', { search: draft });
        } catch (e) {
          if (mine === turn) toast(told(e), true);
          text = written;
        }
      }
      if (mine !== turn) return;
      written = String(text);
      drawText();
      if (edited) keepSoon();
    }

    function dropKeep() {
      clearTimeout(saving);
      saving = 0;
    }

    async function storeNow() {
      const draft = editor.draft;
      if (!draft.rows.length) return false;
      const search = structuredClone({
        name: draft.name.trim() || draft.rows[0].text,
        any: draft.any,
        rows: draft.rows,
      });
      try {
        const kept = await invoke('stash_keep', { id, search });
        // The player may have opened another search meanwhile; that one
        // must not take this id.
        if (editor.draft === draft) id = kept;
        return true;
      } catch (e) {
        toast(told(e), true);
        return false;
      }
    }

    function store() {
      dropKeep();
      const done = storing.then(storeNow);
      storing = done.catch(() => false);
      return done;
    }

    function keepSoon() {
      if (id === null) return;
      dropKeep();
      saving = setTimeout(async () => {
        saving = 0;
        if (await store()) load();
      }, KEEP_MS);
    }

    async function saveNow() {
      if (!(await store())) return;
      toast(tr('Saved'));
      drawText();
      load();
    }

    async function copyText() {
      try {
        await navigator.clipboard.writeText(written);
        toast(tr('Copied. Paste it into the search box of your stash.'));
      } catch (_) {
        toast(tr("The text couldn't be copied. Select it and press Ctrl+C."), true);
      }
    }

    async function open(entry) {
      if (saving && (await store())) load();
      id = entry ? entry.id : null;
      editor.open(entry ? structuredClone({ name: entry.name, any: entry.any, rows: entry.rows }) : null);
      name.value = editor.draft.name;
      slideIn(editing);
      changed(false);
      drawList();
    }

    async function forget(entry, row) {
      if (!(await sure(tr('Remove {0}?', entry.name), tr('This search is deleted from this PC.')))) return;
      // A keep under way could bring the search back after it is gone.
      await storing;
      try {
        await invoke('stash_forget', { id: entry.id });
      } catch (e) {
        toast(told(e), true);
        return;
      }
      const wasOpen = entry.id === id;
      if (wasOpen) {
        dropKeep();
        id = null;
      }
      await Stash.leaveRow(row);
      if (wasOpen) open(null);
      load();
    }

    function drawList() {
      const shown = JSON.stringify([view, id]);
      if (shown === listed) return;
      listed = shown;
      if (!view) return;
      redrawList(
        list,
        view.all.map((entry) => {
          const row = el(
            'div',
            { class: 'kept' },
            el(
              'button',
              {
                class: 'open',
                type: 'button',
                'data-key': String(entry.id),
                'aria-pressed': String(entry.id === id),
                onclick: () => open(entry),
              },
              el('span', { class: 'cut name' }, entry.name),
              el('span', { class: 'cut line' }, entry.written),
            ),
          );
          row.append(Stash.cross(tr('Remove {0}', entry.name), () => forget(entry, row)));
          return row;
        }),
      );
      let line = '';
      if (view.unread) line = tr("Your saved searches can't be read. Restart the app.");
      else if (!view.all.length) line = tr('No saved searches yet.');
      setText(listNote, line);
      listNote.className = 'list-note ' + (view.unread ? 'warn' : 'muted');
      setShown(listNote, line !== '');
    }

    async function load() {
      try {
        view = await invoke('stash_view');
      } catch (e) {
        toast(told(e), true);
        return;
      }
      drawList();
    }

    listen('status', (e) => {
      const now = Boolean(e.payload && e.payload.stash_key_busy);
      if (busyShown !== null && now !== busyShown) show();
    });

    pane.enter = load;
    pane.show = show;
    pane.save = () => (saving ? store() : Promise.resolve(true));
    open(null);
    return pane;
  })();

  // --- Progress ---

  const log = (() => {
    let start = null;
    let shown = null;
    let turn = 0;
    let drawnView = null;

    const sessions = el('div', { class: 'sessions' });
    const pane = splitPane(el('h3', {}, tr('Sessions')), sessions);
    const title = el('h2', { class: 'run-title' });
    const sums = el('p', { class: 'sums muted' });
    const figures = Run.view();
    const zones = el('div', { class: 'zones' });
    const levelLine = el('p', { class: 'muted' });
    const levels = el('div', { class: 'levels' }, el('h3', {}, tr('Levels')), levelLine);
    const recap = toggle(tr('Show this over the game after 30 seconds without moving'), (on) => {
      App.cfg.recap = on;
      saveSoon();
      show();
    });
    const table = el(
      'div',
      { class: 'run-table' },
      title,
      sums,
      figures,
      zones,
      levels,
      el('hr', { class: 'rule' }),
      field(tr('Show this over the game after 30 seconds without moving'), recap),
      el('p', { class: 'muted small-text foot' }, tr("Read from the game's own log file. It stays on your PC.")),
    );
    const empty = emptyState();
    pane.body.append(table, empty);
    setShown(table, false);
    empty.say(tr("Reading the game's log"));

    const dayFormat = new Intl.DateTimeFormat(LOCALE, {
      weekday: 'short',
      day: 'numeric',
      month: 'short',
      timeZone: 'UTC',
    });
    const clockFormat = new Intl.DateTimeFormat(LOCALE, {
      hour: '2-digit',
      minute: '2-digit',
      hourCycle: 'h23',
      timeZone: 'UTC',
    });
    const when = (t) => dayFormat.format(new Date(t * 1000)) + ', ' + clockFormat.format(new Date(t * 1000));

    function show() {
      if (App.cfg) recap.set(App.cfg.recap);
    }

    function sessionButton(s, i, drawnStart) {
      let rest;
      if (s.to !== null && s.to !== undefined) rest = tr('level {0}', s.to);
      else rest = s.zones === 1 ? tr('1 zone') : tr('{0} zones', s.zones);
      return el(
        'button',
        {
          class: 'session',
          type: 'button',
          'data-key': String(s.start),
          'aria-pressed': String(s.start === drawnStart),
          onclick: () => {
            start = i === 0 ? null : s.start;
            load(true);
          },
        },
        el('span', { class: 'cut' }, when(s.start)),
        el('span', { class: 'cut muted small-text' }, Run.lengthOf(s.seconds) + ', ' + rest),
      );
    }

    function zoneRow(zone, longest, withExp) {
      const row = el(
        'div',
        { class: 'zone' + (zone.now ? ' now' : '') + (zone.town ? ' town' : '') },
        el('span', { class: 'bar', 'aria-hidden': 'true' }),
        el('span', { class: 'cut' }, zone.name || zone.id),
        el('span', {}, zone.town ? '' : tr('level {0}', zone.level)),
        el('span', { class: 'warn' }, zone.deaths ? Run.deaths(zone.deaths) : ''),
        el('span', {}, Run.lengthOf(zone.seconds)),
        withExp ? el('span', { class: 'exp-cell' }, zone.exp ? Run.short(zone.exp) : '') : null,
      );
      row.style.setProperty('--share', String(clamp(zone.seconds / longest, 0, 1)));
      return row;
    }

    function draw(got, moved) {
      const list = got.sessions || [];
      const played = got.played || null;
      const drawnStart = played ? played.start : null;
      const changedRun = drawnStart !== shown;
      // The tick asks again every few seconds; an equal answer draws nothing.
      const text = JSON.stringify(got);
      if (text === drawnView && !moved) return;
      drawnView = text;
      pane.classList.toggle('alone', list.length === 0);
      redrawList(
        sessions,
        list.map((s, i) => sessionButton(s, i, drawnStart)),
      );
      setShown(table, Boolean(played));
      setShown(empty, !played);
      shown = drawnStart;
      if (!played) {
        if (!got.looked) empty.say(tr("Reading the game's log"));
        else if (got.found)
          empty.say(tr('No zones yet'), tr('Enter a zone in the game, and your time there shows up here.'));
        else
          empty.say(
            tr("The game's log isn't here"),
            tr('Start Path of Exile 2 once while Brindlet is open, so it can find the log.'),
          );
        return;
      }
      setText(title, when(played.start));
      const parts = [tr('{0} played', Run.lengthOf(played.seconds))];
      if (played.town) parts.push(tr('{0} in town', Run.lengthOf(played.town)));
      parts.push(Run.deaths(played.deaths));
      setText(sums, parts.join(', '));
      const newest = list.length > 0 && list[0].start === played.start;
      const earned = got.earned || null;
      figures.show(earned, got.playing === true && newest);
      table.classList.toggle('with-exp', Boolean(earned));
      const longest = Math.max(1, ...(played.zones || []).map((z) => z.seconds));
      zones.replaceChildren(...(played.zones || []).map((z) => zoneRow(z, longest, Boolean(earned))));
      const steps = played.levels || [];
      setShown(levels, steps.length > 0);
      let since = 0;
      setText(
        levelLine,
        steps
          .map((step) => {
            since += step.seconds;
            return tr('{0} after {1}', step.level, Run.lengthOf(since));
          })
          .join(', '),
      );
      if (moved || changedRun) slideIn(table);
    }

    async function load(moved) {
      const mine = ++turn;
      let got;
      try {
        got = await invoke('log_view', { start, now: Run.now() });
      } catch (e) {
        // The next tick tries again.
        console.warn('log_view', e);
        if (mine === turn) tickLater();
        return;
      }
      if (mine !== turn) return;
      draw(got || {}, Boolean(moved));
      tickLater();
    }

    pane.enter = () => {
      show();
      load(false);
    };
    pane.show = show;
    pane.tick = () => load(false);
    return pane;
  })();

  // --- Notes ---

  const notes = (() => {
    let view = { unread: false, open: 0, all: [] };
    let id = 0;
    let waiting = 0;
    let drawn = '';
    let listed = null;
    const boxes = new Map();

    const fresh = el('button', { class: 'btn small wide', type: 'button', onclick: () => add() }, tr('New note'));
    const list = el('div', { class: 'kept-list' });
    const listNote = el('p', { class: 'list-note warn' });
    const pane = splitPane(fresh, list, listNote);

    const title = titleBox(tr('Title'), tr('Title'));
    const text = el('textarea', {
      rows: '9',
      maxlength: String(NOTE_CHARS),
      'aria-label': tr('Note'),
      placeholder: tr('Boss tactics, crafting steps, things to buy'),
    });
    const pictures = el('div', { class: 'pictures' });
    const chooser = el('input', {
      type: 'file',
      accept: 'image/png,image/jpeg,image/webp,image/gif',
      multiple: true,
      hidden: true,
    });
    const editing = el(
      'div',
      { class: 'note-edit' },
      title,
      text,
      pictures,
      el(
        'div',
        { class: 'bar-row picture-row' },
        el('button', { class: 'btn small', type: 'button', onclick: () => chooser.click() }, tr('Add a picture')),
        chooser,
        el('span', { class: 'muted' }, tr('You can also paste one with Ctrl+V.')),
      ),
    );
    const empty = emptyState();
    empty.say(
      tr('Keep your notes beside the game'),
      tr('Write them here, add pictures, and open them over the game with one key.'),
    );
    const shownSwitch = toggle(tr('Open them over the game'), (on) => {
      App.cfg.notes.shown = on;
      saveSoon();
      show();
    });
    const key = keyButton(tr('Key for your notes'), {
      combo: true,
      text: () => (App.cfg ? App.cfg.notes.shortcut : ''),
      onKey: (shortcut) => {
        App.cfg.notes.shortcut = shortcut;
        saveSoon();
        show();
      },
    });
    const keySlot = el('div', { class: 'slot' }, el('div', {}, field(tr('Key'), key)));
    pane.body.append(
      editing,
      empty,
      el('hr', { class: 'rule' }),
      field(tr('Open them over the game'), shownSwitch),
      keySlot,
    );
    openSlot(keySlot, false);
    setShown(editing, false);

    const noteOf = (n) => view.all.find((note) => note.id === n);
    const shownTitle = (t) => String(t).trim() || tr('No title');

    function show() {
      if (!App.cfg) return;
      shownSwitch.set(App.cfg.notes.shown);
      key.show();
      openSlot(keySlot, App.cfg.notes.shown);
    }

    function writeSoon() {
      clearTimeout(waiting);
      waiting = setTimeout(flush, WRITE_MS);
      const picked = list.querySelector('.open[aria-pressed="true"] .cut');
      if (picked) setText(picked, shownTitle(title.value));
    }

    function dropWrite() {
      clearTimeout(waiting);
      waiting = 0;
    }

    async function flush() {
      if (!waiting) return;
      dropWrite();
      const note = noteOf(id);
      if (!note) return;
      note.title = title.value;
      note.text = text.value;
      try {
        await invoke('note_write', { id: note.id, title: note.title, text: note.text });
      } catch (e) {
        toast(told(e), true);
      }
    }

    async function add() {
      await flush();
      try {
        await invoke('note_add', { title: '' });
      } catch (e) {
        toast(told(e), true);
        return;
      }
      // The new note is the open one now, so the load makes it the edited one.
      await load();
      if (noteOf(id)) title.focus();
    }

    async function choose(note) {
      if (note.id === id) return;
      await flush();
      id = note.id;
      draw(true);
      invoke('note_open', { id: note.id }).catch((e) => toast(told(e), true));
    }

    async function remove(note, row) {
      const named = shownTitle(note.title);
      if (!(await sure(tr('Remove {0}?', named), tr('The note and its pictures are deleted from this PC.')))) return;
      if (note.id === id) dropWrite();
      else await flush();
      Stash.leaveRow(row);
      try {
        await invoke('note_remove', { id: note.id });
      } catch (e) {
        toast(told(e), true);
      }
    }

    function dataOf(file) {
      return new Promise((done) => {
        const reader = new FileReader();
        reader.onload = () => {
          const url = String(reader.result);
          const comma = url.indexOf(',');
          done(comma < 0 ? '' : url.slice(comma + 1));
        };
        reader.onerror = () => done('');
        reader.readAsDataURL(file);
      });
    }

    // The pictures go to the note that was edited when they were chosen.
    async function addPictures(files) {
      const to = id;
      if (!to || !files.length) return;
      await flush();
      for (const file of files) {
        const data = await dataOf(file);
        try {
          await invoke('note_picture_add', { id: to, data });
        } catch (e) {
          toast(told(e), true);
        }
      }
    }

    function pictureBox(noteId, name) {
      const image = el('img', { alt: '', draggable: 'false' });
      pictureOf(name).then((url) => {
        if (url) image.src = url;
      });
      return el(
        'div',
        { class: 'picture-box' },
        image,
        Stash.cross(tr('Remove this picture'), () =>
          invoke('note_picture_remove', { id: noteId, name }).catch((e) => toast(told(e), true)),
        ),
      );
    }

    function drawPictures(note) {
      const now = JSON.stringify([note.id, note.pictures]);
      if (now === drawn) return;
      const before = drawn ? JSON.parse(drawn) : null;
      drawn = now;
      const same = before !== null && before[0] === note.id;
      if (!same) boxes.clear();
      const kept = new Map();
      const fresh = [];
      for (const name of note.pictures) {
        let box = boxes.get(name);
        if (!box) {
          box = pictureBox(note.id, name);
          if (same) fresh.push(box);
        }
        kept.set(name, box);
      }
      boxes.clear();
      for (const [name, box] of kept) boxes.set(name, box);
      pictures.replaceChildren(...kept.values());
      for (const box of fresh)
        animate(box, { opacity: 0, transform: 'scale(0.94)' }, { opacity: 1, transform: 'none' }, 200);
    }

    function drawList() {
      const shown = JSON.stringify([view.unread, view.all.map((n) => [n.id, n.title]), id]);
      if (shown === listed) return;
      listed = shown;
      redrawList(
        list,
        view.all.map((note) => {
          const row = el(
            'div',
            { class: 'kept' },
            el(
              'button',
              {
                class: 'open',
                type: 'button',
                'data-key': String(note.id),
                'aria-pressed': String(note.id === id),
                onclick: () => choose(note),
              },
              el('span', { class: 'cut name' }, shownTitle(note.title)),
            ),
          );
          row.append(Stash.cross(tr('Remove {0}', shownTitle(note.title)), () => remove(note, row)));
          return row;
        }),
      );
      setText(listNote, view.unread ? tr("Your notes can't be read. Restart the app.") : '');
      setShown(listNote, Boolean(view.unread));
    }

    function draw(moved) {
      const note = noteOf(id);
      drawList();
      setShown(editing, Boolean(note));
      setShown(empty, !note);
      if (!note) {
        drawn = '';
        boxes.clear();
        pictures.replaceChildren();
        return;
      }
      if (!waiting) {
        if (title.value !== note.title) title.value = note.title;
        if (text.value !== note.text) text.value = note.text;
      }
      drawPictures(note);
      if (moved) slideIn(editing);
    }

    async function load() {
      let got;
      try {
        got = await invoke('notes_view');
      } catch (e) {
        toast(told(e), true);
        return;
      }
      view = { unread: Boolean(got.unread), open: got.open || 0, all: got.all || [] };
      let next = 0;
      if (noteOf(view.open)) next = view.open;
      else if (view.all.length) next = view.all[0].id;
      const moved = next !== id;
      // What was typed into the note being left is written before another
      // note takes the boxes, also when the overlay opened that one.
      if (moved && waiting) await flush();
      id = next;
      draw(moved);
    }

    title.addEventListener('input', writeSoon);
    text.addEventListener('input', writeSoon);
    chooser.addEventListener('change', () => {
      const files = [...chooser.files];
      chooser.value = '';
      addPictures(files);
    });
    text.addEventListener('paste', (e) => {
      const files = e.clipboardData ? [...e.clipboardData.files] : [];
      const picture = files.find((f) => f.type.startsWith('image/'));
      if (!picture) return;
      e.preventDefault();
      addPictures([picture]);
    });
    addEventListener('blur', () => flush());

    pane.enter = () => {
      show();
      load();
    };
    pane.show = show;
    pane.leave = flush;
    pane.load = load;
    return pane;
  })();

  // --- The tab ---

  const panes = [stash, log, notes];
  const tabs = innerTabs(
    host,
    tr('Tools'),
    [
      [tr('Stash search'), stash],
      [tr('Progress'), log],
      [tr('Notes'), notes],
    ],
    (from, to) => {
      if (panes[from].leave) panes[from].leave();
      panes[to].enter();
    },
  );

  // The Progress pane asks again every few seconds, only while it is seen.
  const ticking = () => App.view === 'tools' && !document.hidden && Boolean(panes[tabs.shown()].tick);

  function tickLater() {
    clearTimeout(tickTimer);
    tickTimer = 0;
    if (!ticking()) return;
    tickTimer = setTimeout(() => {
      tickTimer = 0;
      if (ticking()) panes[tabs.shown()].tick();
    }, TICK_MS);
  }

  function tickNow() {
    if (ticking()) panes[tabs.shown()].tick();
  }

  listen('notes', () => notes.load());
  listen('log', tickNow);
  document.addEventListener('visibilitychange', () => {
    if (!tickTimer) tickNow();
  });

  refreshers.push(() => {
    for (const pane of panes) pane.show();
    if (App.view === 'tools') panes[tabs.shown()].enter();
  });

  App.openTool = (i) => tabs.open(i);

  return { stash, log, notes };
})();
