// The list of the player's builds, a popover under the picker: switching to
// one, renaming and removing it.
'use strict';

const BuildsList = (() => {
  const SOURCES = {
    game: "From the game's build folder",
    path_of_building: 'From Path of Building',
    code: 'From a code',
    setup: 'Your own setup',
  };
  const { fail } = BuildsPop;

  const list = BuildsPop.popover('build-list', tr('Your builds'));
  const listRows = el('div', { class: 'rows', role: 'list' });
  list.append(el('h3', {}, tr('Your builds')), listRows);
  list.openers = [BuildsHead.emptyPick];
  BuildsPop.follows(list, BuildsHead.picker);

  function openList(anchor) {
    drawList();
    list.showPopover();
    BuildsPop.placeUnder(list, anchor);
  }

  BuildsHead.picker.addEventListener('click', () => {
    if (list.matches(':popover-open')) list.hidePopover();
    else openList(BuildsHead.picker);
  });

  function rowLine(row) {
    const parts = [row.class];
    if (row.level !== null && row.level !== undefined) parts.push(tr('level {0}', row.level));
    if (row.stages > 1) parts.push(tr('{0} stages', row.stages));
    if (SOURCES[row.source]) parts.push(tr(SOURCES[row.source]));
    return parts.filter(Boolean).join(', ');
  }

  function drawList() {
    const build = BuildsView.build();
    listRows.replaceChildren(
      ...BuildsView.view().all.map((row) => {
        const using = Boolean(build && build.id === row.id);
        const open = el(
          'button',
          { type: 'button', class: 'open', 'aria-pressed': String(using) },
          el('span', { class: 'name cut' }, row.name),
          el('span', { class: 'about cut' }, rowLine(row)),
        );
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
        const pen = BuildsPop.iconButton(PEN, 'pen', tr('Rename {0}', row.name), tr('Rename'), () =>
          BuildsPop.renameBox(item, pen, row.name, 60, (name) => {
            if (name.trim() !== '' && name.trim() !== row.name)
              invoke('builds_rename', { id: row.id, name }).catch(fail);
          }),
        );
        const cross = BuildsPop.iconButton(CROSS, 'remove', tr('Remove {0}', row.name), tr('Remove'), async () => {
          list.hidePopover();
          const picked = await ask(
            tr('Remove {0}?', row.name),
            tr(
              'What you marked and wear in this build is lost. Your triggers and saved searches stay as they are now.',
            ),
            [
              [tr('Keep it'), 'gold'],
              [tr('Remove'), 'danger'],
            ],
          );
          if (picked === 1) invoke('builds_remove', { id: row.id }).catch(fail);
        });
        item.append(pen, cross);
        return item;
      }),
    );
  }

  // The list drawn again while it is open, after the view changed.
  function redraw() {
    if (list.matches(':popover-open')) drawList();
  }

  return { list, open: openList, redraw, rowLine };
})();
