// The board of the Builds tab: the stage path of the build in use, the doll
// of the stage's gear, the panel of the picked slot and the block of what
// switches with the build.
'use strict';

const BuildsBoard = (() => {
  const isHand = (slot) => /^(weapon|offhand)/.test(slot);
  const setOf = (slot) => Number(slot.slice(-1));
  const kindOf = (slot) => slot.replace(/\d$/, '');
  const { fail } = BuildsPop;

  // The picked slot, null for none.
  let slot = null;
  // The weapon set shown.
  let set = 1;
  // The slot the panel was drawn for last, undefined before the first.
  let panelSlot = undefined;
  // How many searches the player saved, in the market and in price checks;
  // Builds counts them after each view.
  let searches = 0;
  // What the stage path was drawn for, as text.
  let stepsKey = null;
  // The doll's cells by slot, and what they were made for, as text.
  const cells = new Map();
  let cellsKey = null;
  // What the panel was drawn for, as text.
  let panelKey = null;

  // --- The stage path ---

  const track = el('div', { class: 'track', 'aria-hidden': 'true' }, el('span', { class: 'gone' }));
  const steps = el('div', { class: 'steps' });
  const path = el('div', { class: 'path', role: 'group', 'aria-label': tr('Stage') }, track, steps);

  function drawPath() {
    const build = BuildsView.build();
    const stages = build && Array.isArray(build.stages) ? build.stages : [];
    setShown(path, stages.length >= 2);
    if (stages.length < 2) return;
    const key = JSON.stringify([build.id, stages.map((s) => s.name), LANG]);
    if (key !== stepsKey) {
      stepsKey = key;
      steps.replaceChildren(
        ...stages.map((stage, i) => {
          const step = el(
            'button',
            { type: 'button', class: 'step' },
            el('span', { class: 'gem', 'aria-hidden': 'true' }),
            el('span', { class: 'label cut' }, stage.name || tr('Stage {0}', i + 1)),
          );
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

  function handsOf(n) {
    return BuildsView.gear().filter((p) => isHand(p.slot) && setOf(p.slot) === n);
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
      const next = [kindOf(slot) + n, 'weapon' + n, 'offhand' + n].find((s) => BuildsView.piece(s));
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
      ...BuildsSlots.SLOTS.map(([name]) => {
        const piece = BuildsView.piece(name);
        const cell = el(
          'button',
          { type: 'button', class: 'cell ' + name, 'data-slot': name, disabled: !piece },
          BuildsSlots.picture(BuildsSlots.drawingOf(piece, name)),
          el('span', { class: 'gem', 'aria-hidden': 'true' }),
          el('span', { class: 'worn', 'aria-hidden': 'true' }),
        );
        cell.addEventListener('click', () => {
          slot = name;
          showDoll(0);
          showPiece(true);
        });
        cells.set(name, cell);
        return cell;
      }),
    );
    if (way !== 0)
      animate(
        doll,
        { transform: 'translateX(' + 24 * way + 'px)', opacity: 0 },
        { transform: 'none', opacity: 1 },
        220,
      );
  }

  function showDoll(way) {
    const build = BuildsView.build();
    const gear = BuildsView.gear();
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
      const piece = BuildsView.piece(name);
      const away = isHand(name) && setOf(name) !== set;
      cell.classList.toggle('away', away);
      setInert(cell, away);
      cell.classList.toggle('have', Boolean(piece && piece.has));
      cell.classList.toggle('part', Boolean(piece && !piece.has && piece.worn && piece.have > 0));
      setAttr(cell, 'aria-pressed', name === slot);
      setAttr(cell, 'aria-label', tr(BuildsSlots.labelOf(name)) + ', ' + stateOf(piece));
      setAttr(cell, 'data-tip', tr(BuildsSlots.labelOf(name)));
      setText(cell.querySelector('.worn'), piece && piece.worn && !piece.has ? piece.have + '/' + piece.of : '');
    }
    const had = gear.filter((p) => p.has).length;
    const many = build.stages.length > 1;
    setText(
      count,
      gear.length === 0
        ? ''
        : many
          ? tr('You have {0} of {1} items for this stage', had, gear.length)
          : tr('You have {0} of {1} items', had, gear.length),
    );
  }

  // --- The side panel ---

  const panel = el('div', { class: 'piece' });

  function showPiece(fresh) {
    const piece = slot ? BuildsView.piece(slot) : null;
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
    if (!piece)
      return [
        el('h3', {}, tr('No gear in this build')),
        el(
          'p',
          { class: 'muted' },
          tr('It keeps your triggers and saved searches, and brings them back when you pick it.'),
        ),
      ];
    const build = BuildsView.build();
    const parts = [el('h3', {}, tr(BuildsSlots.labelOf(piece.slot)))];
    if (piece.unique) parts.push(el('p', { class: 'wanted unique' }, piece.unique));
    else parts.push(el('p', { class: 'wanted' + (piece.base ? ' rare' : '') }, piece.base || tr('Any')));
    if (piece.unique && piece.base) parts.push(el('p', { class: 'base muted' }, piece.base));
    if (piece.level !== null && piece.level !== undefined)
      parts.push(el('p', { class: 'from muted' }, tr('From level {0}', piece.level)));
    const mods = Array.isArray(piece.mods) ? piece.mods : [];
    if (mods.length) {
      parts.push(
        el(
          'ul',
          { class: 'wants' },
          mods.map((m) =>
            el(
              'li',
              { class: m.met || piece.marked ? 'met' : piece.worn ? 'miss' : '' },
              el('span', { class: 'gem', 'aria-hidden': 'true' }),
              el('span', { class: 'text' }, m.text),
            ),
          ),
        ),
      );
    }
    let words;
    if (piece.marked) words = tr('You marked it as done.');
    else if (piece.worn && piece.has) words = tr('You wear {0}.', piece.worn);
    else if (piece.worn) words = tr('You wear {0}. It has {1} of {2} mods.', piece.worn, piece.have, piece.of);
    else
      words = tr(
        'Got one? Point at it in the game, press {0} and click "I wear this now".',
        App.cfg ? App.cfg.price.shortcut : '',
      );
    parts.push(el('p', { class: 'words' }, words));
    const find = el(
      'button',
      {
        type: 'button',
        class: 'btn' + (piece.has ? '' : ' gold'),
        'aria-haspopup': 'dialog',
        'aria-expanded': 'false',
      },
      tr('Find it on the market'),
    );
    find.addEventListener('click', () => BuildsFinder.open(find, piece));
    const mark = el('button', { type: 'button', class: 'btn' }, piece.marked ? tr('Not done') : tr('Mark as done'));
    mark.addEventListener('click', () =>
      invoke('builds_mark', { id: build.id, slot: piece.slot, on: !piece.marked }).catch(fail),
    );
    const row = [find, mark];
    if (piece.worn && !piece.marked) {
      row.push(
        el(
          'button',
          {
            type: 'button',
            class: 'btn',
            onclick: () => invoke('builds_take_off', { id: build.id, slot: piece.slot }).catch(fail),
          },
          tr('Not worn anymore'),
        ),
      );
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
      el(
        'button',
        { type: 'button', class: 'btn small', 'aria-label': tr('Edit') + ' ' + tr(title), onclick: edit },
        tr('Edit'),
      ),
    );
  }
  const switches = el(
    'div',
    { class: 'switches-block' },
    el('h3', {}, tr('Switches with this build')),
    switchRow('Triggers', triggersLine, () => Main.go('live')),
    switchRow('Saved searches', searchesLine, async () => {
      await Main.go('market');
      if (App.showSaved) App.showSaved();
    }),
  );

  function drawSwitches() {
    setShown(switches, Boolean(BuildsView.build()));
    if (!App.cfg || !BuildsView.build()) return;
    const acting = (App.cfg.rules || []).filter(acts).map(nameOf);
    setText(triggersLine, acting.length ? acting.join(', ') : tr('None in use'));
    setText(
      searchesLine,
      searches === 1 ? tr('1 search') : searches > 1 ? tr('{0} searches', searches) : tr('None yet'),
    );
  }

  // --- The board ---

  const side = el('div', { class: 'side' }, panel, switches);
  const board = el('div', { class: 'board' }, dollSide, side);

  // The board for the build in use: `other` when it is another build than
  // the one drawn last, `way` the stage's step from the one drawn last.
  function draw(other, way) {
    const gear = BuildsView.gear();
    board.classList.toggle('bare', gear.length === 0);
    drawPath();
    if (gear.length === 0) slot = null;
    else if (!slot || !BuildsView.piece(slot) || other || way !== 0) slot = (gear.find((p) => !p.has) || gear[0]).slot;
    setShown(dollSide, gear.length > 0);
    showDoll(way);
    showPiece(way !== 0 || other);
    if (other) animate(board, { opacity: 0 }, { opacity: 1 }, 200);
  }

  // No build in use: no slot is picked.
  function drop() {
    slot = null;
  }

  function setSearches(n) {
    searches = n;
  }

  return { path, board, draw, drop, showPiece, drawSwitches, setSearches };
})();
