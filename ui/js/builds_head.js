// The head of the Builds tab: the picker of the build in use, its author and
// guide, and the openers of the popovers; and the block shown in place of
// the board when no build is in use.
'use strict';

const BuildsHead = (() => {
  const CHEVRON = 'M6 8l4 4 4-4';
  const { fail } = BuildsPop;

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
  const addOpener = el(
    'button',
    { type: 'button', class: 'btn small', 'aria-haspopup': 'dialog', 'aria-expanded': 'false' },
    tr('Add a build'),
  );
  const filesOpener = el(
    'button',
    { type: 'button', class: 'btn small', 'aria-haspopup': 'dialog', 'aria-expanded': 'false' },
    tr("Game's builds"),
  );
  const head = el(
    'div',
    { class: 'head' },
    picker,
    el('div', { class: 'about' }, author, guide),
    el('div', { class: 'openers' }, addOpener, filesOpener),
  );

  guide.addEventListener('click', () => {
    const build = BuildsView.build();
    if (build) invoke('builds_guide', { id: build.id }).catch(fail);
  });

  function draw() {
    const build = BuildsView.build();
    const any = BuildsView.view().all.length > 0;
    setShown(picker, any);
    setShown(addOpener, any);
    setShown(filesOpener, any);
    if (build) {
      const row = BuildsView.row(build.id);
      const level = row ? row.level : null;
      swapText(pickerName, build.name);
      setText(
        pickerLine,
        [build.class, level === null || level === undefined ? null : tr('level {0}', level)].filter(Boolean).join(', '),
      );
    } else {
      swapText(pickerName, tr('No build in use'));
      setText(pickerLine, '');
    }
    setShown(pickerLine, pickerLine.textContent !== '');
    setText(author, build && build.author ? tr('Guide by {0}', build.author) : '');
    setShown(author, Boolean(build && build.author));
    setShown(guide, Boolean(build && build.guide));
  }

  // --- The empty block, with no build in use ---

  const emptyTitle = el('h2');
  const emptyText = el('p', { class: 'muted' });
  const emptyButtons = el('div', { class: 'bar-row' });
  const empty = el('div', { class: 'empty' }, emptyTitle, emptyText, emptyButtons);
  const emptyPick = el(
    'button',
    { type: 'button', class: 'btn gold', onclick: () => BuildsList.open(emptyPick) },
    tr('Pick a build'),
  );
  const emptyAdd = el(
    'button',
    { type: 'button', class: 'btn gold', onclick: () => BuildsAdd.open(emptyAdd) },
    tr('Add a build'),
  );
  const emptyFiles = el(
    'button',
    { type: 'button', class: 'btn', onclick: () => BuildsFiles.open(emptyFiles) },
    tr("Game's builds"),
  );

  function drawEmpty() {
    const view = BuildsView.view();
    const any = view.all.length > 0;
    if (view.unread) {
      setText(emptyTitle, tr("Your builds can't be read"));
      setText(emptyText, tr('Nothing is changed. Restart the app.'));
    } else if (any) {
      setText(emptyTitle, tr('Pick one of your builds'));
      setText(emptyText, tr('Its triggers and saved searches come with it.'));
    } else {
      setText(emptyTitle, tr('Follow a build'));
      setText(
        emptyText,
        tr(
          'See what you still need for each stage, and find it on the market. Your triggers and saved searches switch with the build.',
        ),
      );
    }
    emptyTitle.classList.toggle('warn', Boolean(view.unread));
    const buttons = view.unread ? [] : [any ? emptyPick : emptyAdd, emptyFiles];
    if (buttons.length !== emptyButtons.children.length || buttons.some((b, i) => emptyButtons.children[i] !== b))
      emptyButtons.replaceChildren(...buttons);
  }

  return { head, empty, picker, addOpener, filesOpener, emptyPick, emptyAdd, emptyFiles, draw, drawEmpty };
})();
