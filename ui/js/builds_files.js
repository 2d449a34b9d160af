// The game's own build files, a popover: those in the game's build planner
// (follow, rename, remove), those in the Downloads folder, and adding a file.
'use strict';

const BuildsFiles = (() => {
  // A chosen build file this large is no build of the game.
  const FILE_LIMIT = 8000000;
  const { fail } = BuildsPop;
  // What the popover was last opened under, to open it there again.
  let filesAnchor = BuildsHead.filesOpener;
  // Counts the drawings, so that a late answer is dropped.
  let fileDraws = 0;

  const files = BuildsPop.popover('files', tr("Game's builds"));
  files.openers = [BuildsHead.emptyFiles];
  BuildsPop.follows(files, BuildsHead.filesOpener);
  const chooser = el('input', { type: 'file', accept: '.build', multiple: true, hidden: true });
  const filesTrouble = el('p', { class: 'trouble warn', role: 'alert', hidden: true });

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
    const item = el(
      'div',
      { class: 'found' },
      el(
        'div',
        { class: 'words' },
        el('p', { class: 'name cut' }, row.name),
        el('p', { class: 'line muted cut' }, fileLine(row)),
      ),
    );
    const pen = BuildsPop.iconButton(PEN, 'pen', tr('Rename {0}', row.name), tr('Rename'), () =>
      BuildsPop.renameBox(item, pen, row.name, 60, (typed) => {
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
      BuildsPop.iconButton(CROSS, 'remove', tr('Remove {0}', row.name), tr('Remove'), async () => {
        files.hidePopover();
        const text =
          row.files.length === 1
            ? tr('Its file goes to the Recycle Bin.')
            : tr('Its {0} files go to the Recycle Bin.', row.files.length);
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
        open(filesAnchor);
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
    return el(
      'div',
      { class: 'found' },
      el(
        'div',
        { class: 'words' },
        el('p', { class: 'name cut' }, row.name),
        el('p', { class: 'line muted cut' }, fileLine(row)),
      ),
      add,
    );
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
    const addFile = el(
      'button',
      { type: 'button', class: 'btn small', onclick: () => chooser.click() },
      tr('Add a build file'),
    );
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
      el(
        'div',
        { class: 'elsewhere' },
        el('p', { class: 'muted' }, tr('On Mobalytics and other sites, download the build file. It shows up here.')),
        site,
      ),
      chooser,
    );
    if (again) animate(files, { opacity: 0.4 }, { opacity: 1 }, 180);
  }

  function open(anchor) {
    filesAnchor = anchor;
    files.showPopover();
    drawFiles(false);
    BuildsPop.placeUnder(files, anchor);
  }
  BuildsHead.filesOpener.addEventListener('click', () => open(BuildsHead.filesOpener));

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

  // The files again when the backend says they changed or the window comes
  // back, since the game or the player may have changed them meanwhile.
  listen('build-files', () => {
    if (files.matches(':popover-open')) drawFiles(true);
  });
  addEventListener('focus', () => {
    if (files.matches(':popover-open')) drawFiles(true);
  });

  return { files, open };
})();
