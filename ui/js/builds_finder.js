// The market finder, a popover from a slot's panel: the search the backend
// makes for the piece, whose mods the player may switch off or add to,
// sent to the Market tab.
'use strict';

const BuildsFinder = (() => {
  const { fail } = BuildsPop;
  // Searches made by the market finder, by the text of what they are for.
  const drafts = new Map();
  // Counts the times the mods changed, so that a search asked for before
  // is not kept after.
  let draftsAge = 0;
  // The search shown, null while it loads.
  let finding = null;
  // The button that opened the finder.
  let finderOpener = null;
  // Counts the openings, so that a late answer is dropped.
  let finds = 0;

  const finder = BuildsPop.popover('finder', tr('Find it on the market'));
  const finderHead = el('h3');
  const finderGo = el('button', { type: 'button', class: 'btn gold go' }, tr('Search'));
  const modList = Mods.list(
    () => (finding ? finding.stats : []),
    () => {},
  );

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

  async function open(opener, piece) {
    const build = BuildsView.build();
    const key = JSON.stringify([
      build.id,
      build.stage,
      piece.slot,
      piece.base,
      piece.unique,
      (piece.mods || []).map((m) => m.text),
    ]);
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
    setText(finderHead, piece.unique || piece.base || tr(BuildsSlots.labelOf(piece.slot)));
    finderHead.className = piece.unique ? 'unique' : piece.base ? 'rare' : '';
    modList.show();
    finder.replaceChildren(
      finderHead,
      el('p', { class: 'muted' }, tr("Switch off what you don't need or add your own mods, then search.")),
      modList.mods,
      modList.adder,
      finderGo,
      modList.pop,
    );
    placeFinder(opener);
  }

  finderGo.addEventListener('click', async () => {
    const search = finding;
    finder.hidePopover();
    if (!search) return;
    await Main.go('market');
    App.takeSearch(structuredClone(search));
  });

  listen('mods', () => {
    drafts.clear();
    draftsAge++;
  });

  return { finder, open };
})();
