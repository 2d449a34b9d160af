// The Builds tab: the build in use with its stage path, the doll of the
// stage's gear and the picked slot's panel, the market finder, the list of
// builds, and the popovers that add builds and manage the game's own build
// files. The backend keeps the builds; every change comes back as a
// "builds" event, so the page only draws what it is sent.
'use strict';

const buildsTab = (() => {
  const host = $('builds');

  // [slot, label, drawing], in the order of the doll.
  const SLOTS = [
    ['weapon1', 'Weapon', 'blade'],
    ['offhand1', 'Other hand', 'shield'],
    ['weapon2', 'Weapon, second set', 'blade'],
    ['offhand2', 'Other hand, second set', 'shield'],
    ['helmet', 'Helmet', 'helmet'],
    ['body', 'Body armour', 'body'],
    ['gloves', 'Gloves', 'gloves'],
    ['boots', 'Boots', 'boots'],
    ['amulet', 'Amulet', 'amulet'],
    ['belt', 'Belt', 'belt'],
    ['ring1', 'Left ring', 'ring'],
    ['ring2', 'Right ring', 'ring'],
    ['life_flask', 'Life flask', 'flask'],
    ['mana_flask', 'Mana flask', 'flask'],
    ['charm1', 'Charm', 'charm'],
    ['charm2', 'Charm', 'charm'],
    ['charm3', 'Charm', 'charm'],
  ];
  const LABEL_OF = new Map(SLOTS.map(([slot, label]) => [slot, label]));
  const DRAWING_OF = new Map(SLOTS.map(([slot, , drawing]) => [slot, drawing]));

  // Item classes drawn as another kind than their slot's.
  const CLASS_DRAWINGS = {
    blade: ['Daggers', 'Claws', 'One Hand Swords', 'Two Hand Swords'],
    talisman: ['Talismans'],
    mace: ['One Hand Maces', 'Two Hand Maces', 'One Hand Axes', 'Two Hand Axes', 'Flails', 'Sceptres'],
    staff: ['Staves', 'Quarterstaves', 'Wands', 'Spears'],
    bow: ['Bows', 'Crossbows'],
    shield: ['Shields', 'Bucklers', 'Targes', 'Foci'],
    quiver: ['Quivers'],
  };
  const DRAWING_OF_CLASS = new Map(Object.entries(CLASS_DRAWINGS).flatMap(([drawing, classes]) => classes.map((c) => [c, drawing])));

  // Line drawings on a 64 by 64 grid: [path, filled] pairs.
  const DRAWINGS = {
    blade: [
      ['M32 4l5 7v29h-10V11z', true],
      ['M19 40h26v5H19z', true],
      ['M29.5 45h5v11h-5z', true],
      ['M32 56a3 3 0 1 1 0 6a3 3 0 1 1 0-6z', true],
      ['M32 12v26', false],
    ],
    talisman: [
      ['M32 3v11', false],
      ['M32 14a14 14 0 1 1 0 28a14 14 0 1 1 0-28z', true],
      ['M32 21l6 7-6 7-6-7z', false],
      ['M32 42v8M27 50h10l-2 10h-6z', true],
    ],
    mace: [
      ['M30 28h4v32h-4z', true],
      ['M32 6a12 12 0 1 1 0 24a12 12 0 1 1 0-24z', true],
      ['M32 1v5M32 30v0M15 18h5M44 18h5M20 6l4 4M44 6l-4 4M20 30l4-4M44 30l-4-4', false],
      ['M26 18h12M32 12v12', false],
    ],
    staff: [
      ['M30 16h4v46h-4z', true],
      ['M32 3a7 7 0 1 1 0 14a7 7 0 1 1 0-14z', true],
      ['M24 14c-6-4-6-10 0-12M40 14c6-4 6-10 0-12', false],
      ['M28 30h8M28 46h8', false],
    ],
    bow: [
      ['M22 5c26 10 26 44 0 54', false],
      ['M22 5v54', false],
      ['M8 32h46M47 27l7 5-7 5M8 28l4 4-4 4', false],
      ['M19 3h6v5h-6zM19 56h6v5h-6z', true],
    ],
    shield: [
      ['M32 5l22 8v19c0 14-10 22-22 28C20 54 10 46 10 32V13z', true],
      ['M32 13v40M18 28h28', false],
      ['M32 13l14 5v14c0 9-6 15-14 19', false],
    ],
    quiver: [
      ['M22 18h20l-4 42H26z', true],
      ['M26 18l-5-14M32 18V3M38 18l5-14', false],
      ['M18 4l3 6 4-5M28 3l4 5 4-5M39 5l4 5 3-6', false],
      ['M24 30h16M25 44h14', false],
    ],
    helmet: [
      ['M12 42c0-22 9-34 20-34s20 12 20 34v10H41V38H23v14H12z', true],
      ['M32 8v28M23 38c0-6 4-10 9-10s9 4 9 10', false],
      ['M12 42h11M41 42h11', false],
    ],
    body: [
      ['M21 7l6 5h10l6-5 14 9-6 13-5-2v30H18V27l-5 2-6-13z', true],
      ['M27 12l5 8 5-8M32 20v37', false],
      ['M18 36h28M18 46h28', false],
    ],
    gloves: [
      ['M20 60V38l-5-14c-1-4 4-6 6-2l4 8V12c0-4 5-4 5 0v16V8c0-4 6-4 6 0v20V10c0-4 6-4 6 0v20V16c0-4 6-4 6 0v24l-4 20z', true],
      ['M20 50h24', false],
    ],
    boots: [
      ['M20 5h18v31l15 8c5 3 5 13 0 13H15V46l5-6z', true],
      ['M20 13h18M38 36c-4 3-10 3-18 4', false],
      ['M15 50h40', false],
    ],
    amulet: [
      ['M16 5c0 18 7 30 16 33c9-3 16-15 16-33', false],
      ['M32 36l10 12-10 12-10-12z', true],
      ['M32 43l4 5-4 5-4-5z', false],
    ],
    belt: [
      ['M4 26h56v12H4z', true],
      ['M23 21h18v22H23z', true],
      ['M29 28h6v8h-6zM35 32h10', false],
      ['M10 26v12M52 26v12', false],
    ],
    ring: [
      ['M32 22a18 18 0 1 1 0 36a18 18 0 1 1 0-36zM32 28a12 12 0 1 0 0 24a12 12 0 1 0 0-24z', true],
      ['M32 6l8 8-8 8-8-8z', true],
      ['M26 14h12', false],
    ],
    flask: [
      ['M25 5h14v6h-2v11c11 4 15 13 15 21c0 11-8 17-20 17s-20-6-20-17c0-8 4-17 15-21V11h-2z', true],
      ['M14 42h36', false],
      ['M27 11h10', false],
    ],
    charm: [
      ['M32 7l19 12v26L32 57 13 45V19z', true],
      ['M32 19l7 13-7 13-7-13z', false],
      ['M32 7v12M32 45v12', false],
    ],
  };

  const SOURCES = {
    game: "From the game's build folder",
    path_of_building: 'From Path of Building',
    code: 'From a code',
    setup: 'Your own setup',
  };
  const CHEVRON = 'M6 8l4 4 4-4';
  // A chosen build file this large is no build of the game.
  const FILE_LIMIT = 8000000;

  const isHand = (slot) => /^(weapon|offhand)/.test(slot);
  const setOf = (slot) => Number(slot.slice(-1));
  const kindOf = (slot) => slot.replace(/\d$/, '');
  const visible = () => App.view === 'builds' && !document.hidden;
  const fail = (e) => toast(told(e), true);

  // --- Page state ---

  let view = null;
  // The build drawn last: its id and stage.
  let shown = null;
  let slot = null;
  let set = 1;
  let panelSlot = undefined;
  let loads = 0;
  let searches = 0;
  // Searches made by the market finder, by the text of what they are for.
  const drafts = new Map();
  let draftsAge = 0;
  let painted = null;
  let owed = false;

  function drawingOf(piece, slotName) {
    return (piece && DRAWING_OF_CLASS.get(piece.class)) || DRAWING_OF.get(slotName);
  }

  function picture(kind) {
    const ns = 'http://www.w3.org/2000/svg';
    const svg = document.createElementNS(ns, 'svg');
    svg.setAttribute('viewBox', '0 0 64 64');
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('class', 'drawing');
    for (const [d, filled] of DRAWINGS[kind]) {
      const p = document.createElementNS(ns, 'path');
      p.setAttribute('d', d);
      if (filled) p.setAttribute('class', 'fill');
      svg.append(p);
    }
    return svg;
  }

  function iconButton(path, className, label, tip, onclick) {
    return el('button', { type: 'button', class: 'icon ' + className, 'aria-label': label, 'data-tip': tip, onclick }, icon(path));
  }

  const buildOf = () => (view ? view.build : null);
  const gearOf = () => {
    const build = buildOf();
    return build && Array.isArray(build.gear) ? build.gear : [];
  };
  const pieceOf = (name) => gearOf().find((p) => p.slot === name) || null;
  const rowOf = (id) => (view ? view.all.find((r) => r.id === id) : null) || null;

  // --- The header ---

  const pickerName = el('span', { class: 'name cut' });
  const pickerLine = el('span', { class: 'line cut' });
  const picker = el(
    'button',
    { type: 'button', class: 'picker', 'aria-haspopup': 'dialog', 'aria-expanded': 'false' },
    el('span', { class: 'words' }, pickerName, pickerLine),
    icon(CHEVRON),
  );
  const author = el('span', { class: 'author muted cut' });
  const guide = el('button', { type: 'button', class: 'btn small' }, tr('Open the guide'));
  const addOpener = el('button', { type: 'button', class: 'btn small', 'aria-haspopup': 'dialog', 'aria-expanded': 'false' }, tr('Add a build'));
  const filesOpener = el('button', { type: 'button', class: 'btn small', 'aria-haspopup': 'dialog', 'aria-expanded': 'false' }, tr("Game's builds"));
  const head = el('div', { class: 'head' }, picker, el('div', { class: 'about' }, author, guide), el('div', { class: 'openers' }, addOpener, filesOpener));

  guide.addEventListener('click', () => {
    const build = buildOf();
    if (build) invoke('builds_guide', { id: build.id }).catch(fail);
  });

  function drawHead() {
    const build = buildOf();
    const any = view.all.length > 0;
    setShown(picker, any);
    setShown(addOpener, any);
    setShown(filesOpener, any);
    if (build) {
      const row = rowOf(build.id);
      const level = row ? row.level : null;
      swapText(pickerName, build.name);
      setText(pickerLine, [build.class, level === null || level === undefined ? null : tr('level {0}', level)].filter(Boolean).join(', '));
    } else {
      swapText(pickerName, tr('No build in use'));
      setText(pickerLine, '');
    }
    setShown(pickerLine, pickerLine.textContent !== '');
    setText(author, build && build.author ? tr('Guide by {0}', build.author) : '');
    setShown(author, Boolean(build && build.author));
    setShown(guide, Boolean(build && build.guide));
  }

  // --- The empty block ---

  const emptyTitle = el('h2');
  const emptyText = el('p', { class: 'muted' });
  const emptyButtons = el('div', { class: 'bar-row' });
  const empty = el('div', { class: 'empty' }, emptyTitle, emptyText, emptyButtons);
  const emptyPick = el('button', { type: 'button', class: 'btn gold', onclick: () => openList(emptyPick) }, tr('Pick a build'));
  const emptyAdd = el('button', { type: 'button', class: 'btn gold', onclick: () => openAdd(emptyAdd) }, tr('Add a build'));
  const emptyFiles = el('button', { type: 'button', class: 'btn', onclick: () => openFiles(emptyFiles) }, tr("Game's builds"));

  function drawEmpty() {
    const any = view.all.length > 0;
    if (view.unread) {
      setText(emptyTitle, tr("Your builds can't be read"));
      setText(emptyText, tr('Nothing is changed. Restart the app.'));
    } else if (any) {
      setText(emptyTitle, tr('Pick one of your builds'));
      setText(emptyText, tr('Its triggers and saved searches come with it.'));
    } else {
      setText(emptyTitle, tr('Follow a build'));
      setText(emptyText, tr('See what you still need for each stage, and find it on the market. Your triggers and saved searches switch with the build.'));
    }
    emptyTitle.classList.toggle('warn', Boolean(view.unread));
    const buttons = view.unread ? [] : [any ? emptyPick : emptyAdd, emptyFiles];
    if (buttons.length !== emptyButtons.children.length || buttons.some((b, i) => emptyButtons.children[i] !== b)) emptyButtons.replaceChildren(...buttons);
  }

  // --- The stage path ---

  const track = el('div', { class: 'track', 'aria-hidden': 'true' }, el('span', { class: 'gone' }));
  const steps = el('div', { class: 'steps' });
  const path = el('div', { class: 'path', role: 'group', 'aria-label': tr('Stage') }, track, steps);
  let stepsKey = null;

  function drawPath() {
    const build = buildOf();
    const stages = build && Array.isArray(build.stages) ? build.stages : [];
    setShown(path, stages.length >= 2);
    if (stages.length < 2) return;
    const key = JSON.stringify([build.id, stages.map((s) => s.name), LANG]);
    if (key !== stepsKey) {
      stepsKey = key;
      steps.replaceChildren(
        ...stages.map((stage, i) => {
          const step = el('button', { type: 'button', class: 'step' }, el('span', { class: 'gem', 'aria-hidden': 'true' }), el('span', { class: 'label cut' }, stage.name || tr('Stage {0}', i + 1)));
          step.addEventListener('click', () => invoke('builds_stage', { id: build.id, stage: i }).catch(fail));
          return step;
        }),
      );
      path.style.setProperty('--n', String(stages.length));
    }
    const at = clamp(build.stage, 0, stages.length - 1);
    [...steps.children].forEach((step, i) => {
      step.classList.toggle('done', i < build.stage);
      if (i === build.stage) setAttr(step, 'aria-current', 'step');
      else if (step.hasAttribute('aria-current')) step.removeAttribute('aria-current');
      setAttr(step, 'data-tip', tr('You have {0} of {1} items', stages[i].have, stages[i].of));
    });
    track.style.setProperty('--share', String(at / (stages.length - 1)));
  }

  // --- The doll ---

  const setChoice = choice(
    tr('Weapon set'),
    [
      [1, tr('Weapon set {0}', 1)],
      [2, tr('Weapon set {0}', 2)],
    ],
    (n) => pickSet(n),
  );
  setChoice.classList.add('sets');
  const doll = el('div', { class: 'doll' });
  const count = el('p', { class: 'count muted' });
  const dollSide = el('div', { class: 'doll-side' }, setChoice, doll, count);
  const cells = new Map();
  let cellsKey = null;

  function handsOf(n) {
    return gearOf().filter((p) => isHand(p.slot) && setOf(p.slot) === n);
  }

  function paired() {
    return handsOf(1).length > 0 && handsOf(2).length > 0;
  }

  function chooseSet() {
    if (slot && isHand(slot)) set = setOf(slot);
    else if (!paired()) set = handsOf(2).length > 0 && handsOf(1).length === 0 ? 2 : 1;
  }

  function pickSet(n) {
    set = n;
    if (slot && isHand(slot)) {
      const next = [kindOf(slot) + n, 'weapon' + n, 'offhand' + n].find((s) => pieceOf(s));
      if (next) slot = next;
    }
    showDoll(0);
    showPiece(false);
  }

  function stateOf(piece) {
    if (!piece) return tr('Not needed');
    if (piece.has) return tr('You have it');
    if (piece.worn) return tr('{0} of {1} mods', piece.have, piece.of);
    return tr('Missing');
  }

  function makeCells(way) {
    cells.clear();
    doll.replaceChildren(
      ...SLOTS.map(([name]) => {
        const piece = pieceOf(name);
        const cell = el('button', { type: 'button', class: 'cell ' + name, 'data-slot': name, disabled: !piece }, picture(drawingOf(piece, name)), el('span', { class: 'gem', 'aria-hidden': 'true' }), el('span', { class: 'worn', 'aria-hidden': 'true' }));
        cell.addEventListener('click', () => {
          slot = name;
          showDoll(0);
          showPiece(true);
        });
        cells.set(name, cell);
        return cell;
      }),
    );
    if (way !== 0) animate(doll, { transform: 'translateX(' + 24 * way + 'px)', opacity: 0 }, { transform: 'none', opacity: 1 }, 220);
  }

  function showDoll(way) {
    const build = buildOf();
    const gear = gearOf();
    const key = JSON.stringify([build.id, build.stage, gear.map((p) => [p.slot, p.base, p.unique]), LANG]);
    if (key !== cellsKey) {
      cellsKey = key;
      makeCells(way);
    }
    chooseSet();
    const twin = paired();
    setShown(setChoice, twin);
    if (twin) {
      setChoice.set(set);
      setChoice.querySelectorAll('button').forEach((b, i) => {
        const had = handsOf(i + 1).every((p) => p.has);
        b.classList.toggle('had', had);
        const text = tr('Weapon set {0}', i + 1);
        setAttr(b, 'aria-label', had ? text + ', ' + tr('You have it') : text);
      });
    }
    for (const [name, cell] of cells) {
      const piece = pieceOf(name);
      const away = isHand(name) && setOf(name) !== set;
      cell.classList.toggle('away', away);
      setInert(cell, away);
      cell.classList.toggle('have', Boolean(piece && piece.has));
      cell.classList.toggle('part', Boolean(piece && !piece.has && piece.worn && piece.have > 0));
      setAttr(cell, 'aria-pressed', name === slot);
      setAttr(cell, 'aria-label', tr(LABEL_OF.get(name)) + ', ' + stateOf(piece));
      setAttr(cell, 'data-tip', tr(LABEL_OF.get(name)));
      setText(cell.querySelector('.worn'), piece && piece.worn && !piece.has ? piece.have + '/' + piece.of : '');
    }
    const had = gear.filter((p) => p.has).length;
    const many = build.stages.length > 1;
    setText(count, gear.length === 0 ? '' : many ? tr('You have {0} of {1} items for this stage', had, gear.length) : tr('You have {0} of {1} items', had, gear.length));
  }

  // --- The side panel ---

  const panel = el('div', { class: 'piece' });
  let panelKey = null;

  function showPiece(fresh) {
    const piece = slot ? pieceOf(slot) : null;
    const key = JSON.stringify([piece, slot, App.cfg ? App.cfg.price.shortcut : '', LANG]);
    const moved = fresh || panelSlot !== slot;
    if (key === panelKey && !moved) return;
    panelKey = key;
    const buttons = [...panel.querySelectorAll('button')];
    const focused = buttons.indexOf(document.activeElement);
    panel.replaceChildren(...pieceParts(piece));
    if (focused >= 0) {
      const again = panel.querySelectorAll('button')[focused];
      if (again) again.focus();
    }
    if (moved) animate(panel, { transform: 'translateY(8px)', opacity: 0 }, { transform: 'none', opacity: 1 }, 200);
    panelSlot = slot;
  }

  function pieceParts(piece) {
    if (!piece) return [el('h3', {}, tr('No gear in this build')), el('p', { class: 'muted' }, tr('It keeps your triggers and saved searches, and brings them back when you pick it.'))];
    const build = buildOf();
    const parts = [el('h3', {}, tr(LABEL_OF.get(piece.slot)))];
    if (piece.unique) parts.push(el('p', { class: 'wanted unique' }, piece.unique));
    else parts.push(el('p', { class: 'wanted' + (piece.base ? ' rare' : '') }, piece.base || tr('Any')));
    if (piece.unique && piece.base) parts.push(el('p', { class: 'base muted' }, piece.base));
    if (piece.level !== null && piece.level !== undefined) parts.push(el('p', { class: 'from muted' }, tr('From level {0}', piece.level)));
    const mods = Array.isArray(piece.mods) ? piece.mods : [];
    if (mods.length) {
      parts.push(
        el(
          'ul',
          { class: 'wants' },
          mods.map((m) => el('li', { class: m.met || piece.marked ? 'met' : piece.worn ? 'miss' : '' }, el('span', { class: 'gem', 'aria-hidden': 'true' }), el('span', { class: 'text' }, m.text))),
        ),
      );
    }
    let words;
    if (piece.marked) words = tr('You marked it as done.');
    else if (piece.worn && piece.has) words = tr('You wear {0}.', piece.worn);
    else if (piece.worn) words = tr('You wear {0}. It has {1} of {2} mods.', piece.worn, piece.have, piece.of);
    else words = tr('Got one? Point at it in the game, press {0} and click "I wear this now".', App.cfg ? App.cfg.price.shortcut : '');
    parts.push(el('p', { class: 'words' }, words));
    const find = el('button', { type: 'button', class: 'btn' + (piece.has ? '' : ' gold'), 'aria-haspopup': 'dialog', 'aria-expanded': 'false' }, tr('Find it on the market'));
    find.addEventListener('click', () => openFinder(find, piece));
    const mark = el('button', { type: 'button', class: 'btn' }, piece.marked ? tr('Not done') : tr('Mark as done'));
    mark.addEventListener('click', () => invoke('builds_mark', { id: build.id, slot: piece.slot, on: !piece.marked }).catch(fail));
    const row = [find, mark];
    if (piece.worn && !piece.marked) {
      row.push(el('button', { type: 'button', class: 'btn', onclick: () => invoke('builds_take_off', { id: build.id, slot: piece.slot }).catch(fail) }, tr('Not worn anymore')));
    }
    parts.push(el('div', { class: 'bar-row' }, row));
    return parts;
  }

  // --- The switches block ---

  const triggersLine = el('p', { class: 'muted' });
  const searchesLine = el('p', { class: 'muted' });
  function switchRow(title, line, edit) {
    return el(
      'div',
      { class: 'switch' },
      el('div', {}, el('h4', {}, tr(title)), line),
      el('button', { type: 'button', class: 'btn small', 'aria-label': tr('Edit') + ' ' + tr(title), onclick: edit }, tr('Edit')),
    );
  }
  const switches = el(
    'div',
    { class: 'switches-block' },
    el('h3', {}, tr('Switches with this build')),
    switchRow('Triggers', triggersLine, () => go('live')),
    switchRow('Saved searches', searchesLine, async () => {
      await go('market');
      if (App.showSaved) App.showSaved();
    }),
  );

  function drawSwitches() {
    setShown(switches, Boolean(buildOf()));
    if (!App.cfg || !buildOf()) return;
    const acting = (App.cfg.rules || []).filter(acts).map(nameOf);
    setText(triggersLine, acting.length ? acting.join(', ') : tr('None in use'));
    setText(searchesLine, searches === 1 ? tr('1 search') : searches > 1 ? tr('{0} searches', searches) : tr('None yet'));
  }

  // --- The board ---

  const side = el('div', { class: 'side' }, panel, switches);
  const board = el('div', { class: 'board' }, dollSide, side);

  // --- Painting ---

  function paint() {
    if (!view) return;
    if (!visible()) {
      owed = true;
      return;
    }
    owed = false;
    const key = JSON.stringify([view, LANG]);
    if (key === painted) {
      drawSwitches();
      return;
    }
    painted = key;
    const build = buildOf();
    const other = Boolean(shown) !== Boolean(build) || Boolean(build && shown && build.id !== shown.id);
    const way = !other && build ? Math.sign(build.stage - shown.stage) : 0;
    shown = build ? { id: build.id, stage: build.stage } : null;
    drawHead();
    setShown(board, Boolean(build));
    setShown(empty, !build);
    if (!build) {
      drawEmpty();
      slot = null;
    } else {
      const gear = gearOf();
      board.classList.toggle('bare', gear.length === 0);
      drawPath();
      if (gear.length === 0) slot = null;
      else if (!slot || !pieceOf(slot) || other || way !== 0) slot = (gear.find((p) => !p.has) || gear[0]).slot;
      setShown(dollSide, gear.length > 0);
      showDoll(way);
      showPiece(way !== 0 || other);
      if (other) animate(board, { opacity: 0 }, { opacity: 1 }, 200);
    }
    if (!build) setShown(path, false);
    drawSwitches();
    if (list.matches(':popover-open')) drawList();
  }

  async function load() {
    const n = ++loads;
    let answer;
    try {
      answer = await invoke('builds_view');
    } catch (e) {
      console.warn('builds_view', e);
      return;
    }
    if (n !== loads || !answer || typeof answer !== 'object') return;
    if (!Array.isArray(answer.all)) answer.all = [];
    view = answer;
    paint();
    const saved = async (name) => {
      try {
        const past = await invoke(name);
        return past && Array.isArray(past.saved) ? past.saved.length : 0;
      } catch (_) {
        return 0;
      }
    };
    const total = (await saved('market_past')) + (await saved('price_past'));
    if (n !== loads) return;
    searches = total;
    if (visible()) drawSwitches();
  }

  // --- Placing the popovers ---

  function anchorOf(opener, fallback) {
    return opener.hidden ? fallback : opener;
  }

  function placeUnder(pop, anchor) {
    const r = anchor.getBoundingClientRect();
    const width = pop.offsetWidth || 480;
    pop.style.left = clamp(r.left, 12, innerWidth - 24 - width) + 'px';
    pop.style.top = r.bottom + 5 + 'px';
    pop.style.maxHeight = innerHeight - r.bottom - 22 + 'px';
  }

  function follows(pop, opener) {
    pop.addEventListener('toggle', (e) => {
      const open = e.newState === 'open';
      for (const o of [opener, ...(pop.openers || [])]) setAttr(o, 'aria-expanded', open);
    });
  }

  function popover(className, label) {
    return el('div', { class: 'builds-pop ' + className, popover: 'auto', role: 'dialog', 'aria-label': label });
  }

  // --- The build list ---

  const list = popover('build-list', tr('Your builds'));
  const listRows = el('div', { class: 'rows', role: 'list' });
  list.append(el('h3', {}, tr('Your builds')), listRows);
  list.openers = [emptyPick];
  follows(list, picker);

  function openList(anchor) {
    drawList();
    list.showPopover();
    placeUnder(list, anchor);
  }

  picker.addEventListener('click', () => {
    if (list.matches(':popover-open')) list.hidePopover();
    else openList(picker);
  });

  function rowLine(row) {
    const parts = [row.class];
    if (row.level !== null && row.level !== undefined) parts.push(tr('level {0}', row.level));
    if (row.stages > 1) parts.push(tr('{0} stages', row.stages));
    if (SOURCES[row.source]) parts.push(tr(SOURCES[row.source]));
    return parts.filter(Boolean).join(', ');
  }

  function drawList() {
    const build = buildOf();
    listRows.replaceChildren(
      ...view.all.map((row) => {
        const using = Boolean(build && build.id === row.id);
        const open = el('button', { type: 'button', class: 'open', 'aria-pressed': String(using) }, el('span', { class: 'name cut' }, row.name), el('span', { class: 'about cut' }, rowLine(row)));
        open.addEventListener('click', async () => {
          if (using) {
            list.hidePopover();
            return;
          }
          if (!(await flushSave())) return;
          list.hidePopover();
          invoke('builds_switch', { id: row.id }).catch(fail);
        });
        const item = el('div', { class: 'kept' + (using ? ' using' : ''), role: 'listitem' }, open);
        const pen = iconButton(PEN, 'pen', tr('Rename {0}', row.name), tr('Rename'), () => renameBox(item, pen, row.name, 60, (name) => {
          if (name.trim() !== '' && name.trim() !== row.name) invoke('builds_rename', { id: row.id, name }).catch(fail);
        }));
        const cross = iconButton(CROSS, 'remove', tr('Remove {0}', row.name), tr('Remove'), async () => {
          list.hidePopover();
          const picked = await ask(tr('Remove {0}?', row.name), tr('What you marked and wear in this build is lost. Your triggers and saved searches stay as they are now.'), [
            [tr('Keep it'), 'gold'],
            [tr('Remove'), 'danger'],
          ]);
          if (picked === 1) invoke('builds_remove', { id: row.id }).catch(fail);
        });
        item.append(pen, cross);
        return item;
      }),
    );
  }

  // A name box over a row: Enter or leaving keeps the name, Escape drops it.
  function renameBox(item, pen, was, most, keep) {
    if (item.querySelector('.rename:not(.leaving)')) return;
    const box = el('input', { type: 'text', class: 'rename', maxlength: most, 'aria-label': tr('Name'), spellcheck: 'false' });
    box.value = was;
    item.append(box);
    animate(box, { opacity: 0 }, { opacity: 1 }, 120);
    box.focus();
    box.select();
    let done = false;
    const finish = async (kept) => {
      if (done) return;
      done = true;
      if (kept) keep(box.value);
      box.classList.add('leaving');
      if (pen.isConnected) pen.focus();
      await animate(box, { opacity: 1 }, { opacity: 0 }, 120);
      box.remove();
    };
    box.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' || e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        finish(e.key === 'Enter');
      }
    });
    box.addEventListener('blur', () => finish(true));
  }

  // --- Adding a build ---

  const adding = popover('add', tr('Add a build'));
  adding.openers = [emptyAdd];
  follows(adding, addOpener);
  let addings = 0;

  // A failure shown right after `after`, in place of an earlier one.
  function trouble(after, e) {
    const said = el('p', { class: 'trouble warn', role: 'alert' }, told(e));
    after.after(said);
    animate(said, { opacity: 0 }, { opacity: 1 }, 180);
  }

  function clearTrouble() {
    for (const p of adding.querySelectorAll('.trouble')) p.remove();
  }

  async function tryAdd(button, after, command, args) {
    button.disabled = true;
    clearTrouble();
    try {
      if (!(await flushSave())) return;
      await invoke(command, args);
      adding.hidePopover();
    } catch (e) {
      trouble(after, e);
    } finally {
      button.disabled = false;
    }
  }

  function foundRows(rows, from, none) {
    if (!rows.length) return [el('p', { class: 'muted none' }, tr(none))];
    return rows.map((row) => {
      const line = row.trouble ? el('p', { class: 'line warn' }, told(row.trouble)) : el('p', { class: 'line muted cut' }, rowLine({ ...row, source: null }));
      const item = el('div', { class: 'found' }, el('div', { class: 'words' }, el('p', { class: 'name cut' }, row.name), line));
      if (!row.trouble) {
        const word = row.known ? tr('Read again') : tr('Add');
        const add = el('button', { type: 'button', class: 'btn small', 'aria-label': word + ' ' + row.name }, word);
        add.addEventListener('click', () => tryAdd(add, item, 'builds_add', { from, key: row.key }));
        item.append(add);
      }
      return item;
    });
  }

  function drawAdd() {
    const n = ++addings;
    const found = el('div', { class: 'found-part' }, el('p', { class: 'muted' }, tr('Looking for builds on this PC')));
    const box = el('input', { type: 'text', class: 'code', placeholder: tr('Paste it here'), 'aria-label': tr('From a link or a code'), spellcheck: 'false' });
    const codeAdd = el('button', { type: 'button', class: 'btn small' }, tr('Add'));
    const codeRow = el('div', { class: 'code-row' }, box, codeAdd);
    codeAdd.addEventListener('click', () => {
      if (box.value.trim() === '') return;
      tryAdd(codeAdd, codeRow, 'builds_add_code', { text: box.value });
    });
    box.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter') return;
      e.preventDefault();
      codeAdd.click();
    });
    const save = el('button', { type: 'button', class: 'btn small' }, tr('Save'));
    const setupRow = el('div', { class: 'found' }, el('div', { class: 'words' }, el('p', { class: 'name' }, tr('Your triggers and saved searches')), el('p', { class: 'line muted' }, tr('As they are now, without gear'))), save);
    save.addEventListener('click', () => tryAdd(save, setupRow, 'builds_add', { from: 'setup', key: tr('My build') }));
    adding.replaceChildren(found, el('h4', {}, tr('From a link or a code')), codeRow, el('h4', {}, tr('From your current setup')), setupRow);
    (async () => {
      let answer;
      try {
        answer = await invoke('builds_found');
      } catch (_) {
        answer = null;
      }
      if (n !== addings || !adding.matches(':popover-open')) return;
      const game = answer && Array.isArray(answer.game) ? answer.game : [];
      const planner = answer && Array.isArray(answer.planner) ? answer.planner : [];
      found.replaceChildren(
        el('h4', {}, tr('From the game')),
        ...foundRows(game, 'game', "No builds in the game's build folder."),
        el('h4', {}, tr('From Path of Building')),
        ...foundRows(planner, 'path_of_building', 'No builds found on this PC.'),
      );
      animate(found, { opacity: 0 }, { opacity: 1 }, 200);
    })();
  }

  function openAdd(anchor) {
    adding.showPopover();
    drawAdd();
    placeUnder(adding, anchor);
  }
  addOpener.addEventListener('click', () => openAdd(addOpener));

  // --- The game's build files ---

  const files = popover('files', tr("Game's builds"));
  files.openers = [emptyFiles];
  follows(files, filesOpener);
  const chooser = el('input', { type: 'file', accept: '.build', multiple: true, hidden: true });
  const filesTrouble = el('p', { class: 'trouble warn', role: 'alert', hidden: true });
  let filesAnchor = filesOpener;
  let fileDraws = 0;

  function hideFilesTrouble() {
    filesTrouble.hidden = true;
  }

  function showFilesTrouble(e) {
    filesTrouble.textContent = told(e);
    filesTrouble.hidden = false;
    animate(filesTrouble, { opacity: 0 }, { opacity: 1 }, 180);
  }

  function fileLine(row) {
    const stages = Array.isArray(row.stages) ? row.stages : [];
    const first = row.files.length > 1 ? tr('{0} stages', row.files.length) : stages[0];
    return [first, row.author].filter(Boolean).join(', ');
  }

  function hereRow(row) {
    const item = el('div', { class: 'found' }, el('div', { class: 'words' }, el('p', { class: 'name cut' }, row.name), el('p', { class: 'line muted cut' }, fileLine(row))));
    const pen = iconButton(PEN, 'pen', tr('Rename {0}', row.name), tr('Rename'), () =>
      renameBox(item, pen, row.name, 60, (typed) => {
        const name = typed.trim();
        if (name === '' || name === row.name) return;
        hideFilesTrouble();
        invoke('build_files_rename', { files: row.files, name }).catch(showFilesTrouble);
      }),
    );
    item.append(pen);
    if (row.key !== null && row.key !== undefined) {
      const follow = el('button', { type: 'button', class: 'btn small' }, row.known ? tr('Read again') : tr('Follow'));
      follow.addEventListener('click', async () => {
        hideFilesTrouble();
        if (!(await flushSave())) return;
        try {
          await invoke('builds_add', { from: 'game', key: row.key });
          files.hidePopover();
        } catch (e) {
          showFilesTrouble(e);
        }
      });
      item.append(follow);
    }
    item.append(
      iconButton(CROSS, 'remove', tr('Remove {0}', row.name), tr('Remove'), async () => {
        files.hidePopover();
        const text = row.files.length === 1 ? tr('Its file goes to the Recycle Bin.') : tr('Its {0} files go to the Recycle Bin.', row.files.length);
        const picked = await ask(tr('Remove {0} from the game?', row.name), text, [
          [tr('Keep it'), 'gold'],
          [tr('Remove'), 'danger'],
        ]);
        if (picked === 1) {
          try {
            await invoke('build_files_remove', { files: row.files });
          } catch (e) {
            fail(e);
          }
        }
        openFiles(filesAnchor);
      }),
    );
    return item;
  }

  function downloadRow(row) {
    const add = el('button', { type: 'button', class: 'btn small' }, tr('Add'));
    add.addEventListener('click', async () => {
      hideFilesTrouble();
      add.disabled = true;
      try {
        await invoke('build_files_take', { files: row.files });
      } catch (e) {
        add.disabled = false;
        showFilesTrouble(e);
      }
    });
    return el('div', { class: 'found' }, el('div', { class: 'words' }, el('p', { class: 'name cut' }, row.name), el('p', { class: 'line muted cut' }, fileLine(row))), add);
  }

  async function drawFiles(again) {
    const n = ++fileDraws;
    if (!again) hideFilesTrouble();
    let answer = null;
    try {
      answer = await invoke('build_files');
    } catch (e) {
      showFilesTrouble(e);
    }
    if (n !== fileDraws) return;
    const here = answer && Array.isArray(answer.here) ? answer.here : [];
    const downloads = answer && Array.isArray(answer.downloads) ? answer.downloads : [];
    const addFile = el('button', { type: 'button', class: 'btn small', onclick: () => chooser.click() }, tr('Add a build file'));
    const folder = el('button', { type: 'button', class: 'btn small' }, tr('Open the folder'));
    folder.addEventListener('click', () => {
      hideFilesTrouble();
      invoke('build_files_folder').catch(showFilesTrouble);
    });
    const site = el('button', { type: 'button', class: 'btn small' }, tr('Find builds on Mobalytics'));
    site.addEventListener('click', () => {
      hideFilesTrouble();
      invoke('builds_site').catch(showFilesTrouble);
    });
    files.replaceChildren(
      el('h4', {}, tr("In the game's build planner")),
      ...(here.length ? here.map(hereRow) : [el('p', { class: 'muted none' }, tr('No builds in the game yet.'))]),
      filesTrouble,
      ...(downloads.length ? [el('h4', {}, tr('In your Downloads')), ...downloads.map(downloadRow)] : []),
      el('div', { class: 'bar-row tools' }, addFile, folder),
      el('div', { class: 'elsewhere' }, el('p', { class: 'muted' }, tr('On Mobalytics and other sites, download the build file. It shows up here.')), site),
      chooser,
    );
    if (again) animate(files, { opacity: 0.4 }, { opacity: 1 }, 180);
  }

  function openFiles(anchor) {
    filesAnchor = anchor;
    files.showPopover();
    drawFiles(false);
    placeUnder(files, anchor);
  }
  filesOpener.addEventListener('click', () => openFiles(filesOpener));

  // The chosen files go one after the other; the first refused one stops the rest.
  chooser.addEventListener('change', async () => {
    hideFilesTrouble();
    try {
      for (const file of [...chooser.files]) {
        if (file.size >= FILE_LIMIT) {
          showFilesTrouble(tr("This isn't a build file for the game."));
          return;
        }
        try {
          await invoke('build_files_add', { name: file.name, text: await file.text() });
        } catch (e) {
          showFilesTrouble(e);
          return;
        }
      }
    } finally {
      chooser.value = '';
    }
  });

  // --- The market finder ---

  const finder = popover('finder', tr('Find it on the market'));
  const finderHead = el('h3');
  const finderGo = el('button', { type: 'button', class: 'btn gold go' }, tr('Search'));
  let finding = null;
  const modList = Mods.list(
    () => (finding ? finding.stats : []),
    () => {},
  );
  let finderOpener = null;
  let finds = 0;

  finder.addEventListener('toggle', (e) => {
    if (finderOpener) setAttr(finderOpener, 'aria-expanded', e.newState === 'open');
  });

  function placeFinder(opener) {
    const r = opener.getBoundingClientRect();
    const top = Math.max(8, Math.min(r.bottom + 5, innerHeight - 12 - Math.max(finder.offsetHeight, 360)));
    finder.style.left = clamp(r.left, 12, innerWidth - 504) + 'px';
    finder.style.top = top + 'px';
    finder.style.maxHeight = innerHeight - top - 12 + 'px';
  }

  async function openFinder(opener, piece) {
    const build = buildOf();
    const key = JSON.stringify([build.id, build.stage, piece.slot, piece.base, piece.unique, (piece.mods || []).map((m) => m.text)]);
    const n = ++finds;
    finderOpener = opener;
    finding = null;
    finder.replaceChildren();
    finder.showPopover();
    placeFinder(opener);
    let search = drafts.get(key);
    if (!search) {
      const age = draftsAge;
      try {
        search = await invoke('builds_market', { id: build.id, slot: piece.slot });
      } catch (e) {
        if (n === finds) finder.hidePopover();
        fail(e);
        return;
      }
      if (!search || typeof search !== 'object') search = { text: '', filters: {}, stats: [], sort: null };
      if (!Array.isArray(search.stats)) search.stats = [];
      for (const stat of search.stats) stat.fixed = true;
      if (age === draftsAge) drafts.set(key, search);
    }
    if (n !== finds || !finder.matches(':popover-open')) return;
    finding = search;
    setText(finderHead, piece.unique || piece.base || tr(LABEL_OF.get(piece.slot)));
    finderHead.className = piece.unique ? 'unique' : piece.base ? 'rare' : '';
    modList.show();
    finder.replaceChildren(finderHead, el('p', { class: 'muted' }, tr("Switch off what you don't need or add your own mods, then search.")), modList.mods, modList.adder, finderGo, modList.pop);
    placeFinder(opener);
  }

  finderGo.addEventListener('click', async () => {
    const search = finding;
    finder.hidePopover();
    if (!search) return;
    await go('market');
    App.takeSearch(structuredClone(search));
  });

  // --- Putting it together ---

  host.append(head, path, empty, board, list, adding, files, finder);
  setShown(path, false);
  setShown(board, false);
  setShown(empty, false);

  listen('builds', () => load());
  listen('market-past', () => {
    if (App.view === 'builds') load();
  });
  listen('build-files', () => {
    if (files.matches(':popover-open')) drawFiles(true);
  });
  listen('mods', () => {
    drafts.clear();
    draftsAge++;
  });
  addEventListener('focus', () => {
    if (files.matches(':popover-open')) drawFiles(true);
  });
  document.addEventListener('visibilitychange', () => {
    if (owed && visible()) paint();
  });

  refreshers.push(() => {
    if (App.view !== 'builds') return;
    if (owed) paint();
    else if (view) {
      drawSwitches();
      if (buildOf()) showPiece(false);
    }
    load();
  });

  return { SLOTS, DRAWINGS };
})();
