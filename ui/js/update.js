// The self-update: the bar that opens under the header when a newer version
// is on offer, and the state the Settings tab's "Updates" part shows.
'use strict';

const Update = (() => {
  const HEADER = 64;
  const TICK_MS = 60000;
  const AGAIN_MS = 30 * 60000;
  const ON_FOCUS_MS = 10 * 60000;
  const NEWEST = 'You already have the newest version.';

  // Part downloaded, 0 to 1, and when the last check began.
  let share = 0;
  let looked = 0;
  let ticker = 0;
  // The height the tabs' sticky parts sit under, as last set.
  let under = '';

  const diamond = el('span', { class: 'diamond', 'aria-hidden': 'true' });
  const title = el('span', { class: 'title' });
  const text = el('span', { class: 'text' });
  const words = el('p', { class: 'words' }, title, text);
  const percent = el('span', { class: 'share' });
  const now = el('button', { type: 'button', class: 'btn now' }, tr('Update now'));
  const later = el('button', { type: 'button', class: 'btn' }, tr('Later'));
  const fill = el('span', { class: 'fill', 'aria-hidden': 'true' });
  const bar = el(
    'div',
    { id: 'update', class: 'update slot' },
    el('div', {}, el('div', { class: 'row' }, fill, diamond, words, percent, now, later)),
  );
  document.querySelector('header.top').after(bar);
  openSlot(bar, false);

  // Sticky parts of the tabs sit under the header and, while it shows, the bar.
  new ResizeObserver(() => {
    const value = HEADER + Math.round(bar.getBoundingClientRect().height) + 'px';
    if (value === under) return;
    under = value;
    document.documentElement.style.setProperty('--under', value);
  }).observe(bar);

  const self = {
    version: null,
    state: '',
    problem: '',
    watchers: [],
    look,
    install,
    keepLooking,
  };

  const putOff = () => sessionStorage.getItem('later');

  function draw() {
    const loading = self.state === 'loading';
    const failed = self.state === 'failed';
    let head = '';
    let line = '';
    if (loading) head = tr('Downloading the update...');
    else if (failed) line = self.problem;
    else {
      head = tr('Brindlet {0} is ready', self.version);
      line = tr('The app closes, updates and opens again.');
    }
    const changed = title.textContent !== head || text.textContent !== line;
    setText(title, head);
    setText(text, line);
    text.classList.toggle('warn', failed);
    if (changed && bar.classList.contains('open')) animate(words, { opacity: 0 }, { opacity: 1 }, 200);

    bar.classList.toggle('loading', loading);
    bar.classList.toggle('bad', failed);
    setText(percent, loading && share > 0 ? pct(share) : '');
    fill.style.transform = 'translateX(' + -(1 - share) * 100 + '%)';
    swapText(now, failed ? tr('Try again') : tr('Update now'));
    now.disabled = loading;
    later.disabled = loading;
  }

  function show() {
    const open = Boolean(self.version) && putOff() !== self.version;
    if (open && self.state !== 'looking') draw();
    openSlot(bar, open);
    for (const watcher of self.watchers) watcher();
  }

  function set(state, problem) {
    self.state = state;
    self.problem = problem || '';
    show();
  }

  async function look() {
    if (self.state === 'looking' || self.state === 'loading') return;
    looked = Date.now();
    set('looking');
    let answer;
    try {
      answer = await invoke('newer_version');
    } catch (e) {
      if (self.state === 'looking') set(self.version ? 'ready' : 'unsure', told(e));
      return;
    }
    // "Update now" came first: the install owns the state now.
    if (self.state !== 'looking') return;
    self.version = answer || null;
    set(self.version ? 'ready' : 'newest');
  }

  // What the Tools tab still holds: the stash search being edited and the
  // note being written, saved together.
  function saveTools() {
    const tools = typeof Tools === 'undefined' ? null : Tools;
    const saves = [];
    if (tools && tools.stash && tools.stash.save) saves.push(tools.stash.save());
    if (tools && tools.notes && tools.notes.leave) saves.push(tools.notes.leave());
    return Promise.all(saves);
  }

  async function install() {
    if (self.state === 'loading') return;
    share = 0;
    sessionStorage.removeItem('later');
    set('loading');
    try {
      await invoke('download_update');
      await saveTools();
      if (!(await flushSave())) {
        // The save has told the player why; the update stays on offer.
        set('ready');
        return;
      }
      await invoke('install_update');
    } catch (e) {
      const said = e instanceof Error ? e.message : String(e);
      if (said === NEWEST) {
        self.version = null;
        set('newest');
      } else {
        set('failed', told(e));
      }
    }
  }

  function due(after) {
    return self.state !== 'failed' && Date.now() - looked >= after;
  }

  function keepLooking() {
    look();
    if (ticker) return;
    ticker = setInterval(() => {
      if (due(AGAIN_MS)) look();
    }, TICK_MS);
    addEventListener('focus', () => {
      if (due(ON_FOCUS_MS)) look();
    });
  }

  listen('update_loaded', (e) => {
    const part = Number(e.payload);
    if (!Number.isFinite(part)) return;
    share = clamp(part, 0, 1);
    if (self.state === 'loading') show();
  });

  now.addEventListener('click', () => install());
  later.addEventListener('click', () => {
    if (!self.version) return;
    sessionStorage.setItem('later', self.version);
    const tab = document.querySelector('#tabs [aria-selected="true"]');
    if (tab) tab.focus({ preventScroll: true });
    show();
  });

  return self;
})();
