// Adding a build, a popover: the builds found on this PC (the game's build
// folder and Path of Building), a link or code, or the current setup.
'use strict';

const BuildsAdd = (() => {
  // Counts the drawings, so that a late answer of builds found is dropped.
  let addings = 0;

  const adding = BuildsPop.popover('add', tr('Add a build'));
  adding.openers = [BuildsHead.emptyAdd];
  BuildsPop.follows(adding, BuildsHead.addOpener);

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
      const line = row.trouble
        ? el('p', { class: 'line warn' }, told(row.trouble))
        : el('p', { class: 'line muted cut' }, BuildsList.rowLine({ ...row, source: null }));
      const item = el(
        'div',
        { class: 'found' },
        el('div', { class: 'words' }, el('p', { class: 'name cut' }, row.name), line),
      );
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
    const box = el('input', {
      type: 'text',
      class: 'code',
      placeholder: tr('Paste it here'),
      'aria-label': tr('From a link or a code'),
      spellcheck: 'false',
    });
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
    const setupRow = el(
      'div',
      { class: 'found' },
      el(
        'div',
        { class: 'words' },
        el('p', { class: 'name' }, tr('Your triggers and saved searches')),
        el('p', { class: 'line muted' }, tr('As they are now, without gear')),
      ),
      save,
    );
    save.addEventListener('click', () => tryAdd(save, setupRow, 'builds_add', { from: 'setup', key: tr('My build') }));
    adding.replaceChildren(
      found,
      el('h4', {}, tr('From a link or a code')),
      codeRow,
      el('h4', {}, tr('From your current setup')),
      setupRow,
    );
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

  function open(anchor) {
    adding.showPopover();
    drawAdd();
    BuildsPop.placeUnder(adding, anchor);
  }
  BuildsHead.addOpener.addEventListener('click', () => open(BuildsHead.addOpener));

  return { adding, open };
})();
