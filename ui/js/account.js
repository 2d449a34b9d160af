// The account corner at the right end of the header: one button that signs
// in (or shows the player's initial) and its panel with the sign-in page,
// the sync state and choices, and a page for asking the makers a question.
'use strict';

const Account = (() => {
  // Row label, its explanation and the kinds its switch turns on or off.
  const KINDS = [
    ['Settings', 'keys, volume, overlay', ['settings']],
    ['Triggers', 'levels, sounds, key presses', ['triggers']],
    ['Saved searches', 'price checks and Market', ['searches', 'market']],
  ];
  // The "ago" line ages while nothing else changes.
  const AGO_MS = 30000;
  const TURN_MS = 220;
  const LEAVE_MS = 160;

  const self = { view: null };
  // The sign-in state whose pages are built, and those pages.
  let person = null;
  let pages = null;
  let page = null;
  let opener = null;
  let opened = false;
  // Whose unsent question the help page holds.
  let writer = null;
  let draft = typeof carried.question === 'string' ? carried.question : '';
  let sending = false;
  let agoTimer = 0;

  const nameOf = (v) => v.name || v.email || tr('Your account');

  // No mark while a sync runs or none has ended yet.
  function mark(v) {
    if (v.syncing === 'failed') return 'bad';
    if (v.syncing === 'working' || v.synced_at === null || v.synced_at === undefined) return '';
    return 'good';
  }

  function stateText(v) {
    if (v.syncing === 'working') return tr('Syncing...');
    if (v.syncing === 'failed') return v.problem ? told(v.problem) : tr("Couldn't sync");
    return v.synced_at === null || v.synced_at === undefined ? tr('Not synced yet') : tr('Everything is up to date');
  }

  // `age` (trade.js) is there by the time a view arrives: the page's
  // scripts have all run before the shell asks for the first one.
  function agoText(v) {
    if (v.syncing !== 'done' || typeof v.synced_at !== 'number') return '';
    const when = age(v.synced_at * 1000);
    return when ? tr('{0} ago', when) : '';
  }

  // The commands whose failure the player only needs to see.
  async function call(name, args) {
    try {
      await (args === undefined ? invoke(name) : invoke(name, args));
      return true;
    } catch (e) {
      toast(told(e), true);
      return false;
    }
  }

  // Animates `side` of `node` from before `change` to after it.
  function eased(node, change, side = 'height', ms = 180) {
    for (const run of node.getAnimations()) if (!(run instanceof CSSTransition)) run.cancel();
    const before = node.getBoundingClientRect()[side];
    change();
    const after = node.getBoundingClientRect()[side];
    if (before > 0 && after > 0 && before !== after)
      animate(node, { [side]: before + 'px' }, { [side]: after + 'px' }, ms);
  }

  const chevron = (cls) => el('span', { class: cls, 'aria-hidden': 'true' });

  // A full-width button in the panel that turns to a sub-page or acts.
  function line(text, act) {
    const button = el('button', { type: 'button', class: 'line' }, el('span', {}, text), chevron('chevron'));
    button.addEventListener('click', () => act(button));
    return button;
  }

  function backHeading(text) {
    const back = el(
      'button',
      { type: 'button', class: 'back-button', 'aria-label': tr('Back'), 'data-tip': tr('Back') },
      chevron('chevron'),
    );
    back.addEventListener('click', () => {
      if (pages) turn(pages.home, -1, null);
    });
    return el('div', { class: 'back' }, back, el('h2', {}, text));
  }

  // Pages.

  function signedOut() {
    const problem = el('p', { class: 'warn' });
    const slot = el('div', { class: 'slot', role: 'status' }, el('div', {}, problem));
    openSlot(slot, false);
    const signIn = el('button', { type: 'button', class: 'btn gold wide' }, tr('Sign in'));
    signIn.addEventListener('click', () => call('account_sign_in'));
    const home = el(
      'div',
      { class: 'page' },
      el('h2', {}, tr('Take your setup to any PC')),
      slot,
      el(
        'div',
        { class: 'gains' },
        el('img', { src: 'img/sync.svg', alt: '' }),
        el('ul', {}, el('li', {}, tr('Your settings, triggers and saved searches on every PC'))),
      ),
      signIn,
    );
    let shownProblem = null;
    return {
      home,
      show(v) {
        const text = v.problem ? told(v.problem) : '';
        if (text === shownProblem) return;
        shownProblem = text;
        if (text) setText(problem, text);
        openSlot(slot, Boolean(text));
      },
      tick() {},
    };
  }

  function syncSwitch([label, explanation, kinds]) {
    // What the player asked for and the view does not say yet.
    let wish = null;
    let said = true;
    const button = toggle(tr('Sync {0}', lower(tr(label))), (on) => {
      wish = on;
      button.set(on);
      call('account_choose', { kinds, on }).then((ok) => {
        if (ok || wish !== on) return;
        wish = null;
        button.set(said);
      });
    });
    const row = el(
      'div',
      { class: 'kind' },
      el(
        'div',
        {},
        el('span', { class: 'label' }, tr(label)),
        el('span', { class: 'muted small-text' }, tr(explanation)),
      ),
      button,
    );
    row.show = (v) => {
      const off = v.off || [];
      said = !kinds.every((k) => off.includes(k));
      if (wish === said) wish = null;
      button.set(wish === null ? said : wish);
    };
    return row;
  }

  function signedIn() {
    const title = el('h2', { class: 'cut' });
    const email = el('p', { class: 'muted cut' });
    const dot = el('span', { class: 'diamond', 'aria-hidden': 'true' });
    const state = el('p', { class: 'state', role: 'status' });
    const ago = el('p', { class: 'muted small-text' });
    const syncButton = el('button', { type: 'button', class: 'btn small' }, tr('Sync now'));
    syncButton.addEventListener('click', () => call('account_sync'));
    const row = el('div', { class: 'sync' }, dot, el('div', { class: 'words' }, state, ago), syncButton);

    const kinds = KINDS.map(syncSwitch);
    const syncPage = el('div', { class: 'page' }, backHeading(tr('What you sync')), kinds);

    const question = el('textarea', {
      rows: '5',
      maxlength: '4000',
      'aria-label': tr('Your question'),
      placeholder: tr('What happened, and what did you expect?'),
    });
    question.value = draft;
    const send = el('button', { type: 'button', class: 'btn small gold' }, tr('Send'));
    const said = el('p', { class: 'said small-text', role: 'status' });
    const sendable = () => {
      send.disabled = sending || question.value.trim() === '';
    };
    question.addEventListener('input', () => {
      draft = question.value;
      sendable();
    });
    send.addEventListener('click', async () => {
      sending = true;
      send.disabled = true;
      question.disabled = true;
      said.textContent = tr('Sending...');
      said.className = 'said small-text muted';
      try {
        await invoke('account_ask', { text: question.value.trim() });
        question.value = '';
        draft = '';
        said.textContent = tr('Sent. You get the answer by email.');
        said.className = 'said small-text';
      } catch (e) {
        said.textContent = told(e);
        said.className = 'said small-text warn';
        if (page !== helpPage || !opened) toast(told(e), true);
      }
      sending = false;
      question.disabled = false;
      sendable();
    });
    sendable();
    const helpPage = el(
      'div',
      { class: 'page' },
      backHeading(tr('Ask for help')),
      question,
      el('div', { class: 'bar-row' }, send),
      said,
    );

    const home = el(
      'div',
      { class: 'page' },
      el('div', { class: 'who' }, title, email),
      row,
      line(tr('What you sync'), (b) => turn(syncPage, 1, b)),
      line(tr('Ask for help'), (b) => {
        turn(helpPage, 1, b);
        question.focus({ preventScroll: true });
      }),
      line(tr('Sign out'), () => {
        draft = '';
        question.value = '';
        sendable();
        call('account_sign_out');
      }),
    );

    let shown = null;
    return {
      home,
      show(v) {
        setText(title, nameOf(v));
        setShown(email, Boolean(v.name && v.email));
        if (v.name && v.email) setText(email, v.email);
        setAttr(dot, 'class', 'diamond ' + mark(v));
        const text = stateText(v);
        if (text !== state.textContent) eased(row, () => setText(state, text));
        state.classList.toggle('warn', v.syncing === 'failed');
        setText(ago, agoText(v));
        swapText(syncButton, v.syncing === 'failed' ? tr('Try again') : tr('Sync now'));
        const busy = v.syncing === 'working';
        if (syncButton.disabled !== busy) syncButton.disabled = busy;
        for (const k of kinds) k.show(v);
        shown = v;
      },
      tick() {
        if (shown) setText(ago, agoText(shown));
      },
    };
  }

  // Turning pages.

  function turn(next, way, from) {
    if (next === page) return;
    const old = page;
    const focused = Boolean(old) && old.contains(document.activeElement);
    const goal = from ? next.querySelector('button') : opener;
    page = next;
    opener = from || null;
    setInert(next, false);
    if (!old || !opened) {
      stage.replaceChildren(next);
      return;
    }
    const before = stage.getBoundingClientRect().height;
    old.inert = true;
    old.classList.add('leaving');
    stage.append(next);
    const after = next.getBoundingClientRect().height;
    animate(stage, { height: before + 'px' }, { height: after + 'px' }, TURN_MS);
    animate(
      next,
      { transform: 'translateX(' + way * 40 + 'px)', opacity: 0 },
      { transform: 'none', opacity: 1 },
      TURN_MS,
    );
    animate(
      old,
      { transform: 'none', opacity: 1 },
      { transform: 'translateX(' + -way * 40 + 'px)', opacity: 0 },
      LEAVE_MS,
    ).then(() => {
      old.classList.remove('leaving');
      if (page !== old) old.remove();
    });
    if (!focused) return;
    if (goal && goal.isConnected && !goal.closest('[inert]')) {
      goal.focus({ preventScroll: true });
    } else {
      const heading = next.querySelector('h2');
      if (heading) {
        heading.tabIndex = -1;
        heading.focus({ preventScroll: true });
      }
    }
  }

  // The corner.

  const word = el('span', { class: 'word' });
  const diamond = el('span', { class: 'diamond', 'aria-hidden': 'true' });
  const button = el(
    'button',
    { type: 'button', class: 'btn', 'aria-controls': 'account-panel', 'aria-expanded': 'false' },
    word,
    diamond,
  );
  const stage = el('div', { class: 'account' });
  const panel = el(
    'div',
    { id: 'account-panel', class: 'account-panel', role: 'dialog', 'aria-label': tr('Your account') },
    el('div', { class: 'inner' }, stage),
  );
  panel.inert = true;
  const corner = el('div', { id: 'corner', hidden: true }, button, panel);
  document.querySelector('.top').append(corner);

  function wordOf(v) {
    if (v.person === 'in') return [...nameOf(v)][0].toUpperCase();
    return v.person === 'waiting' ? tr('Cancel sign in') : tr('Sign in');
  }

  function setWord(text, letter) {
    if (word.textContent === text && button.classList.contains('letter') === letter) return;
    const first = word.textContent === '';
    const before = button.getBoundingClientRect().width;
    word.textContent = text;
    button.classList.toggle('letter', letter);
    const after = button.getBoundingClientRect().width;
    if (before > 0 && after > 0 && before !== after)
      animate(button, { width: before + 'px' }, { width: after + 'px' }, 200);
    if (!first) animate(word, { opacity: 0 }, { opacity: 1 }, 200);
  }

  function describe() {
    const v = self.view;
    let text = '';
    if (v && v.person === 'in') text = nameOf(v) + '. ' + stateText(v);
    else if (v && v.problem) text = told(v.problem);
    if (v && v.person === 'in') setAttr(button, 'aria-label', text);
    else button.removeAttribute('aria-label');
    if (text && !opened) setAttr(button, 'data-tip', text);
    else button.removeAttribute('data-tip');
  }

  function drawCorner(v) {
    const signedInNow = v.person === 'in';
    setWord(wordOf(v), signedInNow);
    let marks = '';
    if (signedInNow) marks = ('on ' + mark(v)).trim();
    else if (v.problem) marks = 'on bad';
    setAttr(diamond, 'class', ('diamond ' + marks).trim());
    describe();
  }

  function setOpen(open) {
    if (open === opened) return;
    if (open) {
      if (pages) turn(pages.home, -1, null);
      opened = true;
      if (pages) pages.tick();
    } else {
      if (panel.contains(document.activeElement)) button.focus({ preventScroll: true });
      opened = false;
    }
    panel.classList.toggle('on', opened);
    panel.inert = !opened;
    setAttr(button, 'aria-expanded', opened);
    describe();
  }

  // The "ago" line ages by itself only while a signed-in player could see it.
  function keepAging() {
    clearTimeout(agoTimer);
    agoTimer = 0;
    if (person !== 'in' || document.hidden) return;
    agoTimer = setTimeout(() => {
      agoTimer = 0;
      if (pages) pages.tick();
      keepAging();
    }, AGO_MS);
  }

  button.addEventListener('click', () => {
    if (self.view && self.view.person === 'waiting') call('account_stop');
    else setOpen(!opened);
  });
  document.addEventListener(
    'pointerdown',
    (e) => {
      if (!opened || !(e.target instanceof Element)) return;
      if (!corner.contains(e.target) && !e.target.closest('dialog')) setOpen(false);
    },
    true,
  );
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || e.isComposing || !opened || document.querySelector(':modal')) return;
    setOpen(false);
  });
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden && pages) pages.tick();
    keepAging();
  });

  self.show = (v) => {
    if (!v) return;
    const before = self.view;
    self.view = v;
    setShown(corner, Boolean(v.available));
    if (v.person === 'waiting') {
      setOpen(false);
    } else if (v.person !== person) {
      person = v.person;
      opener = null;
      if (person === 'in') {
        const who = v.email || v.name;
        if (writer !== null && who !== writer) draft = '';
        writer = who;
      }
      pages = person === 'in' ? signedIn() : signedOut();
      pages.show(v);
      turn(pages.home, person === 'in' ? 1 : -1, null);
      keepAging();
    } else if (pages) {
      pages.show(v);
    }
    drawCorner(v);
    if (before && before.person === 'waiting' && (v.person === 'in' || v.problem)) setOpen(true);
  };
  self.open = () => {
    const v = self.view;
    if (v && v.available && v.person === 'in') setOpen(true);
  };
  self.close = () => setOpen(false);
  self.draft = () => (sending ? '' : draft);
  return self;
})();
