// The overlay window over the game: the seal with one percentage per
// enabled rule, the status tag, the settings panel of editing mode, the
// notes panel and the run recap. The backend says what shows; the page draws
// it and tells which rectangles of the window are drawn and take clicks,
// so that everywhere else the clicks reach the game.
'use strict';

const Overlay = (() => {
  // The backend's last overlay view: what shows and the rules of the seal.
  let view = { on: false, editing: false, rules: [], hidden: [] };
  // This window's own overlay settings, as the panel edits them.
  let own = { shown: true, shortcut: '', x: 0, y: 0, size: 1, opacity: 1, hidden: [] };
  // Whether a pointer is pressed, and whether the block is being dragged.
  let holding = false;
  let moving = false;
  // The armed state of the last status, null before the first one.
  let armed = null;
  // The seal's percentage and the panel's line of each rule, by rule id.
  const shares = new Map();
  const lines = new Map();
  // The ids of the rules drawn, as one text; a new order draws them anew.
  let drawnIds = null;
  // The timer that hides the status tag.
  let tagTimer = 0;
  // The numbers of the latest notes side change and recap draw; an older
  // one's late steps are dropped.
  let sideTurn = 0;
  let recapTurn = 0;
  // The note drawn last, as JSON text.
  let notesDrawn;
  // Whether a fit is asked for and not yet made.
  let fitAsked = false;
  // The chain of the views being drawn.
  let showing = Promise.resolve();

  const SIZE = { low: BOUNDS['overlay.size'].min, high: BOUNDS['overlay.size'].max };
  const TAG_MS = 2500;
  // Margin around the block's clickable rectangle, so that a press that just
  // misses the seal while dragging is not taken by the game.
  const HALO = 24;
  // The most the seal can be seen through: down to the lowest opacity.
  const SEE_THROUGH = 1 - BOUNDS['overlay.opacity'].min;
  const NOTES_WIDTH = 470;
  const RECAP_ZONES = 6;
  const SIDE_MS = 180;
  const ARROW = 'M3 10h14M12 5l5 5-5 5';

  const body = document.body;
  const place = $('place');
  const block = $('block');
  const tag = $('tag');
  const panel = $('panel');
  const notesBox = $('notes');
  const recapBox = $('recap');

  function ruleById(id) {
    return view.rules.find((r) => r.id === id) || null;
  }

  function placementOf(v) {
    const { shown, shortcut, x, y, size, opacity } = v;
    return { shown, shortcut, x, y, size, opacity, hidden: [...(v.hidden || [])] };
  }

  function sendPlaced() {
    invoke('overlay_set', { placed: structuredClone(own) }).catch(() => {});
  }

  // Regions.

  function grown(node, by) {
    const r = node.getBoundingClientRect();
    return [r.left - by, r.top - by, r.width + 2 * by, r.height + 2 * by];
  }

  // A part counts while it shows or is on its way in. A page whose window is
  // not drawn runs no transitions, so a part opening then would never turn
  // visible, and the window, drawn only once it has areas, never would be.
  function visible(node) {
    return !node.inert || getComputedStyle(node).visibility === 'visible';
  }

  function fit() {
    if (!view.on) return;
    const areas = [];
    if (moving) {
      areas.push([0, 0, innerWidth, innerHeight]);
    } else {
      if (view.shown) areas.push(grown(block, HALO), grown(tag, 2));
      if (visible(panel)) areas.push(grown(panel, 2));
      if (visible(notesBox)) {
        const r = notesBox.getBoundingClientRect();
        areas.push([view.notes_left ? 0 : innerWidth - NOTES_WIDTH, r.top - 4, NOTES_WIDTH, r.height + 8]);
      }
      if (visible(recapBox)) areas.push(grown(recapBox, 2));
      const stash = $('stash');
      if (visible(stash)) areas.push(grown(stash, 2));
    }
    invoke('overlay_fit', { areas }).catch((e) => console.warn('overlay_fit', e));
  }

  // All region requests of one frame become one overlay_fit. A page that is
  // not drawn gets no animation frames, and the window is only drawn once it
  // has areas: until then the areas go at once.
  function fitSoon() {
    if (fitAsked) return;
    fitAsked = true;
    if (document.hidden) setTimeout(fitNow, 0);
    else requestAnimationFrame(fitNow);
  }

  function fitNow() {
    if (!fitAsked) return;
    fitAsked = false;
    Overlay.fit();
  }

  document.addEventListener('visibilitychange', () => {
    if (fitAsked && document.hidden) setTimeout(fitNow, 0);
  });

  // Placement.

  function dress() {
    const s = place.style;
    for (const [name, value] of [
      ['--x', own.x],
      ['--y', own.y],
      ['--size', own.size],
      ['--opacity', own.opacity],
    ]) {
      if (s.getPropertyValue(name) !== String(value)) s.setProperty(name, String(value));
    }
    body.classList.toggle('high', own.y < 0.5);
  }

  // The settings panel.

  const sizeValue = el('span', { class: 'value' });
  const sizeBar = levelBar(
    tr('Size'),
    (v) => {
      own.size = SIZE.low + v * (SIZE.high - SIZE.low);
      drawBars();
      dress();
    },
    sendPlaced,
    { min: 0, max: 1, say: (v) => pct(SIZE.low + v * (SIZE.high - SIZE.low)) },
  );
  const seeValue = el('span', { class: 'value' });
  const seeBar = levelBar(
    tr('See-through'),
    (v) => {
      own.opacity = 1 - v * SEE_THROUGH;
      drawBars();
      dress();
    },
    sendPlaced,
    { min: 0, max: 1, say: (v) => pct(v * SEE_THROUGH) },
  );
  const ruleList = el('div', { class: 'rules' });
  const sameNote = el('span', { class: 'muted' });

  panel.append(
    el(
      'div',
      { class: 'bars' },
      el('span', {}, tr('Size')),
      sizeBar,
      sizeValue,
      el('span', {}, tr('See-through')),
      seeBar,
      seeValue,
    ),
    el('hr', { class: 'thin' }),
    el(
      'p',
      { class: 'muted small-text' },
      tr('The switch shows or hides a percentage. The line sets when it triggers.'),
    ),
    ruleList,
    el(
      'div',
      { class: 'done' },
      el(
        'button',
        { type: 'button', class: 'btn gold small', onclick: () => invoke('overlay_done').catch(() => {}) },
        tr('Done'),
      ),
      sameNote,
    ),
  );

  function drawBars() {
    const size = (own.size - SIZE.low) / (SIZE.high - SIZE.low);
    const see = (1 - own.opacity) / SEE_THROUGH;
    if (!holding) {
      sizeBar.mark(clamp(size, 0, 1));
      seeBar.mark(clamp(see, 0, 1));
    }
    sizeBar.fill(size, '#6b5a36');
    seeBar.fill(see, '#6b5a36');
    setText(sizeValue, pct(own.size));
    setText(seeValue, pct(1 - own.opacity));
  }

  // Rules.

  function buildRule(id) {
    const share = el('span', { class: 'share' }, el('i'), el('b'));
    const sw = toggle('', (on) => {
      own.hidden = own.hidden.filter((h) => h !== id);
      if (!on) own.hidden.push(id);
      sw.set(on);
      live();
      sendPlaced();
    });
    const value = el('span', { class: 'value' });
    const bar = levelBar(
      '',
      (v) => {
        const rule = ruleById(id);
        if (!rule) return;
        main(rule.condition).below = v;
        setText(value, pct(v));
      },
      () => {
        const rule = ruleById(id);
        if (rule) invoke('overlay_level', { id, level: level(rule) }).catch(() => {});
      },
    );
    const line = el('div', { class: 'line' }, sw, el('span', { class: 'cut' }), bar, value);
    line.parts = { sw, bar, value, name: line.children[1] };
    shares.set(id, share);
    lines.set(id, line);
  }

  function drawRules() {
    const ids = view.rules.map((r) => r.id).join('\n');
    if (ids !== drawnIds) {
      drawnIds = ids;
      shares.clear();
      lines.clear();
      for (const rule of view.rules) buildRule(rule.id);
      $('shares').replaceChildren(...shares.values());
      ruleList.replaceChildren(...lines.values());
    }
    for (const rule of view.rules) {
      const { sw, bar, value, name } = lines.get(rule.id).parts;
      const shown = nameOf(rule) || tr('No name');
      setText(name, shown);
      setAttr(sw, 'aria-label', tr('Show {0}', shown));
      setAttr(bar.querySelector('.marker'), 'aria-label', tr('{0} trigger level', shown));
      const skill = skillOf(rule) !== null;
      setShown(bar, !skill);
      setShown(value, !skill);
      if (!skill && !holding) {
        bar.mark(level(rule));
        setText(value, pct(level(rule)));
      }
      sw.set(!own.hidden.includes(rule.id));
      const share = shares.get(rule.id);
      if (share.style.getPropertyValue('--tint') !== tint(rule)) share.style.setProperty('--tint', tint(rule));
    }
  }

  // Live values.

  function live() {
    const status = App.status;
    // A hidden overlay draws nothing.
    if (!status || !view.on) return;
    const playing = isPlaying();
    let low = false;
    for (const rule of view.rules) {
      const share = shares.get(rule.id);
      if (!share) continue;
      const got = reading(rule);
      const skill = skillOf(rule) !== null;
      const c = main(rule.condition);
      const globe = c && c.kind === 'globe';
      let seen = null;
      if (playing) seen = !skill && globe && !c.region ? levelFor(c.globe, got.value) : got.value;
      if (seen === undefined) seen = null;
      const hit = playing && Boolean(status.armed) && Boolean(got.hit);
      if (hit && acts(rule)) low = true;
      if (seen !== null) setText(share.lastChild, skill ? keyName(rule) : pct(seen));
      share.classList.toggle('resting', skill && !seen);
      share.classList.toggle('on', seen !== null && !own.hidden.includes(rule.id));
      share.classList.toggle('hit', hit);
      if (globe && !skill) lines.get(rule.id).parts.bar.fill(seen, tint(rule));
    }
    body.classList.toggle('low', low);
    body.classList.toggle('stopped', !status.armed);
    body.classList.toggle('away', Boolean(status.armed) && !playing);
  }

  function noteArmed(status) {
    const now = Boolean(status.armed);
    const before = armed;
    armed = now;
    if (before !== null && before !== now && view.on) say(now ? tr('Started') : tr('Stopped'));
  }

  function say(text) {
    setText(tag, text);
    tag.classList.add('on');
    fitSoon();
    clearTimeout(tagTimer);
    tagTimer = setTimeout(() => {
      tagTimer = 0;
      tag.classList.remove('on');
      fitSoon();
    }, TAG_MS);
  }

  // Moving the block.

  block.addEventListener('pointerdown', (e) => {
    if (!view.editing || e.button !== 0) return;
    e.preventDefault();
    block.setPointerCapture(e.pointerId);
    const start = block.getBoundingClientRect();
    const [fromX, fromY] = [e.clientX, e.clientY];
    moving = true;
    body.classList.add('moving');
    Overlay.fit();
    const moved = (m) => {
      const roomX = innerWidth - start.width;
      const roomY = innerHeight - start.height;
      own.x = roomX > 0 ? clamp((start.left + m.clientX - fromX) / roomX, 0, 1) : 0;
      own.y = roomY > 0 ? clamp((start.top + m.clientY - fromY) / roomY, 0, 1) : 0;
      dress();
    };
    const ended = () => {
      block.removeEventListener('pointermove', moved);
      block.removeEventListener('lostpointercapture', ended);
      moving = false;
      body.classList.remove('moving');
      sendPlaced();
      fitSoon();
    };
    block.addEventListener('pointermove', moved);
    block.addEventListener('lostpointercapture', ended);
  });

  addEventListener('pointerdown', () => (holding = true), true);
  for (const type of ['pointerup', 'pointercancel']) addEventListener(type, () => (holding = false), true);

  // Notes.

  const noteNames = el('div', { class: 'names' });
  const noteRead = el('div', { class: 'read' });
  notesBox.append(
    el(
      'div',
      { class: 'head' },
      noteNames,
      el(
        'button',
        {
          type: 'button',
          class: 'icon',
          'aria-label': tr('Move to the other side'),
          'data-tip': tr('Move to the other side'),
          onclick: () => invoke('notes_side', { left: !view.notes_left }).catch(() => {}),
        },
        icon(ARROW),
      ),
      el(
        'button',
        {
          type: 'button',
          class: 'icon',
          'aria-label': tr('Close'),
          onclick: () => invoke('notes_close').catch(() => {}),
        },
        icon(CROSS),
      ),
    ),
    noteRead,
  );

  function titleOf(note) {
    return note.title.trim() || tr('No title');
  }

  function drawNote(note) {
    if (!note) {
      noteRead.replaceChildren(
        el('h3', {}, tr('No notes yet')),
        el('p', { class: 'muted' }, tr('Write one in Brindlet, under Tools.')),
      );
    } else {
      const parts = [];
      if (note.text.trim()) parts.push(el('p', { class: 'words' }, note.text));
      for (const name of note.pictures) {
        const img = el('img', { alt: '' });
        pictureOf(name).then((src) => {
          if (src) img.src = src;
        });
        parts.push(img);
      }
      noteRead.replaceChildren(...(parts.length ? parts : [el('p', { class: 'muted' }, tr('This note is empty.'))]));
    }
    noteRead.scrollTop = 0;
    animate(noteRead, { opacity: 0, transform: 'translateY(6px)' }, { opacity: 1, transform: 'none' }, 160);
  }

  async function loadNotes() {
    let got;
    try {
      got = await invoke('notes_view');
    } catch (e) {
      console.warn('notes_view', e);
      return;
    }
    const all = got.all || [];
    const note = all.find((n) => n.id === got.open) || all[0] || null;
    noteNames.replaceChildren(
      ...all.map((n) =>
        el(
          'button',
          {
            type: 'button',
            class: 'cut',
            'aria-pressed': String(n === note),
            onclick: () => invoke('note_open', { id: n.id }).catch(() => {}),
          },
          titleOf(n),
        ),
      ),
    );
    const pressed = noteNames.querySelector('[aria-pressed="true"]');
    if (pressed) pressed.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const text = JSON.stringify(note);
    if (text !== notesDrawn) {
      notesDrawn = text;
      drawNote(note);
    }
  }

  function showNotes() {
    setInert(notesBox, !view.notes);
    const turn = ++sideTurn;
    const open = body.classList.contains('notes');
    const left = Boolean(view.notes_left);
    if (open && view.notes && body.classList.contains('notes-left') !== left) {
      // Out on the old side first, then in from the new one.
      body.classList.remove('notes');
      setTimeout(() => {
        if (turn !== sideTurn) return;
        body.classList.toggle('notes-left', left);
        void notesBox.offsetWidth;
        body.classList.add('notes');
        fitSoon();
      }, SIDE_MS);
      return;
    }
    if (body.classList.contains('notes-left') !== left) {
      body.classList.toggle('notes-left', left);
      // Laid out on its own side before it opens, so it slides in from there.
      void notesBox.offsetWidth;
    }
    body.classList.toggle('notes', Boolean(view.notes));
  }

  // The run recap.

  // `current` tells whether this drawing is still the newest one asked for;
  // an older answer that arrives late is dropped.
  async function drawRecap(current) {
    const got = await invoke('log_view', { start: null, now: Run.now() });
    if (!current()) return;
    const played = got.played || null;
    const zones = played ? played.zones.filter((z) => !z.town).slice(0, RECAP_ZONES) : [];
    const sums = played ? [Run.lengthOf(played.seconds), Run.deaths(played.deaths)].join(', ') : '';
    const figures = Run.view();
    figures.show(got.earned || null, true);
    const parts = [
      el('div', { class: 'head' }, el('h2', {}, tr('Your run so far')), el('p', { class: 'muted' }, sums)),
      figures,
    ];
    if (zones.length) {
      const exp = Boolean(got.earned);
      const longest = Math.max(1, ...zones.map((z) => z.seconds));
      const cells = (tag, texts) => texts.map((t) => el(tag, {}, t));
      parts.push(
        el(
          'table',
          { class: exp ? 'with-exp' : '' },
          el(
            'thead',
            {},
            el('tr', {}, cells('th', [tr('Zone'), tr('Level'), tr('Time'), exp ? tr('Exp') : null].filter(Boolean))),
          ),
          el(
            'tbody',
            {},
            zones.map((z) => {
              const row = el(
                'tr',
                { class: z.now ? 'now' : '' },
                el('td', { class: 'cut' }, z.name || z.id),
                el('td', {}, String(z.level)),
                el('td', {}, Run.lengthOf(z.seconds)),
                exp ? el('td', {}, z.exp ? Run.short(z.exp) : '') : null,
              );
              row.style.setProperty('--share', String(z.seconds / longest));
              return row;
            }),
          ),
        ),
      );
    }
    parts.push(el('p', { class: 'muted small-text' }, tr('Move or press a key and this fades away.')));
    recapBox.replaceChildren(...parts);
  }

  async function showRecap() {
    const turn = ++recapTurn;
    if (view.recap) {
      try {
        await drawRecap(() => turn === recapTurn);
      } catch (e) {
        console.warn('recap', e);
      }
    }
    if (turn !== recapTurn) return;
    const on = Boolean(view.recap) && recapBox.childElementCount > 0;
    body.classList.toggle('recap', on);
    setInert(recapBox, !on);
    fitSoon();
  }

  // A new view.

  async function show(next) {
    try {
      await learnKeys(next.rules || []);
    } catch (e) {
      console.warn('key names', e);
    }
    const before = view;
    view = next;
    App.cfg = { hud: { es: Boolean(next.shield) }, rules: next.rules || [] };
    if (!holding) own = placementOf(next);
    dress();
    drawRules();
    if (!holding) drawBars();
    setText(sameNote, tr('{0} does the same.', next.shortcut));
    body.classList.toggle('on', Boolean(next.on));
    body.classList.toggle('bare', !next.shown);
    showNotes();
    if (typeof InStash !== 'undefined') InStash.show(Boolean(next.stash));
    if (Boolean(next.recap) !== Boolean(before.recap)) showRecap();
    body.classList.toggle('editing', Boolean(next.editing));
    setInert(panel, !next.editing);
    live();
    fitSoon();
  }

  // Views are drawn in the order they came, each after the key names it needs.
  function showSoon(next) {
    showing = showing.then(() => show(next));
    return showing;
  }

  addEventListener('contextmenu', (e) => e.preventDefault());
  addEventListener('resize', fitSoon);
  const sized = new ResizeObserver(fitSoon);
  for (const node of [block, panel, notesBox, recapBox, $('stash')]) {
    sized.observe(node);
    for (const type of ['transitionrun', 'transitionend', 'transitioncancel']) {
      node.addEventListener(type, (e) => {
        if (e.target === node) fitSoon();
      });
    }
  }

  listen('overlay', (e) => showSoon(e.payload));
  listen('notes', () => loadNotes());
  listen('status', (e) => {
    App.status = e.payload;
    keepAmounts(e.payload);
    noteArmed(e.payload);
    live();
  });

  loadNotes();
  addEventListener('load', async () => {
    try {
      await showSoon(await invoke('overlay_view'));
    } catch (e) {
      console.warn('overlay_view', e);
    }
  });

  // The overlay asks for its areas through this member, which the desktop
  // tests replace to give the window regions of their own.
  return { fit };
})();
