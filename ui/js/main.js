// The main window: tabs, the status line, the start/stop button, leagues,
// the window-wide events and the start sequence.
'use strict';

const Main = (() => {
  // Whether a tab change is under way, and the tab asked for last: a change
  // asked for meanwhile follows once the running one ends.
  let changing = false;
  let wanted = App.view;
  // The line of the last rule that fired.
  let lastFired = '';
  // A "fired" line shows with the next status, even one equal to the last.
  let firedOwed = false;
  // The last status drawn, as statusText gives it; a status of the same text
  // changes nothing shown and is not drawn.
  let drawnStatus = null;

  const TABS = [...document.querySelectorAll('#tabs [role="tab"]')];
  const VIEWS = TABS.map((t) => t.dataset.view);
  // Texts of the tray menu and the sign-in pages, which the backend shows.
  const OUTSIDE = [
    'Open Brindlet',
    'Start / Stop',
    'Quit',
    "You're signed in",
    'You can close this page and go back to Brindlet.',
    "You're not signed in",
    'Close this page and try again in Brindlet.',
  ];

  const accountPart = () => (typeof Account === 'undefined' ? null : Account);

  function moveTabLine() {
    const tab = TABS[VIEWS.indexOf(App.view)];
    const line = $('tab-line');
    if (!tab || !line) return;
    line.style.transform = 'translateX(' + tab.offsetLeft + 'px) scaleX(' + tab.offsetWidth / 100 + ')';
  }

  async function go(view) {
    wanted = view;
    if (view === App.view || changing || !VIEWS.includes(view)) return;
    changing = true;
    Guide.done();
    const account = accountPart();
    if (account && account.close) account.close();
    refuseBan();
    await flushSave();
    const from = App.view;
    const dir = VIEWS.indexOf(view) > VIEWS.indexOf(from) ? 1 : -1;
    App.view = view;
    TABS.forEach((t) => {
      const on = t.dataset.view === view;
      t.setAttribute('aria-selected', String(on));
      t.tabIndex = on ? 0 : -1;
    });
    moveTabLine();
    const coming = $(view);
    const leaving = $(from);
    coming.hidden = false;
    refreshAll();
    drawStatus();
    leaving.inert = true;
    await Promise.all([
      animate(
        coming,
        { transform: 'translateX(' + 40 * dir + 'px)', opacity: 0 },
        { transform: 'none', opacity: 1 },
        220,
      ),
      animate(
        leaving,
        { transform: 'none', opacity: 1 },
        { transform: 'translateX(' + -40 * dir + 'px)', opacity: 0 },
        160,
      ).then(() => {
        if (App.view !== from) leaving.hidden = true;
        leaving.inert = false;
      }),
    ]);
    changing = false;
    return go(wanted);
  }

  function showLast() {
    const s = App.status;
    const account = accountPart();
    let text;
    if (account && account.view && account.view.person === 'waiting') text = tr('Finish in your browser');
    else if (s && s.toggle_key_busy && App.cfg)
      text = tr('Another app uses {0}. Change the key in Settings.', App.cfg.toggle_shortcut);
    else if (!s || !s.armed) text = tr('Stopped. Nothing will trigger.');
    else if (s.game_state === 'playing') text = lastFired || tr('Watching your life and mana');
    else if (s.game || s.minimized) text = tr('Waiting for your life and mana');
    else text = tr('Waiting for the game');
    swapText($('last'), text);
  }

  // The status without what changes in every status but is shown nowhere:
  // the time since a rule fired counts up.
  function statusText(status) {
    return JSON.stringify(status, (key, value) => (key === 'last_fired_ms_ago' ? undefined : value));
  }

  // Keeps what the page needs of a status; answers whether a kept value
  // changed, which an equal status can do.
  function noteStatus(status) {
    App.status = status;
    Live.noteLive(status);
    return keepAmounts(status);
  }

  // Draws the last status into the top bar and the shown tab. A hidden window
  // draws nothing; it draws the last status when it shows again.
  function drawStatus() {
    const status = App.status;
    if (!status || !App.cfg || document.hidden) return;
    drawnStatus = statusText(status);
    firedOwed = false;
    const arm = $('arm');
    swapText(arm, (status.armed ? tr('Stop') : tr('Start')) + '  ' + App.cfg.toggle_shortcut);
    arm.classList.toggle('gold', !status.armed);
    showLast();
    if (App.view === 'live') Live.drawLive();
    else if (App.view === 'settings') Settings.showOverlay();
    wakeLoops();
  }

  function showStatus(status) {
    noteStatus(status);
    drawStatus();
  }

  function takeStatus(status) {
    const moved = noteStatus(status);
    if (moved || firedOwed || statusText(status) !== drawnStatus) drawStatus();
  }

  function firedLine(p) {
    const d = new Date();
    const time = String(d.getHours()).padStart(2, '0') + ':' + String(d.getMinutes()).padStart(2, '0');
    const rule = App.cfg ? App.cfg.rules.find((r) => r.id === p.rule_id) : undefined;
    const parts = [];
    if (rule && skillOf(rule) !== null) parts.push(tr('{0} {1} is ready.', time, nameOf(rule)));
    else parts.push(tr('{0} {1} at {2}.', time, given(p.rule_name), pct(p.value)));
    if (presses(p.mode)) {
      const name = App.keys[p.key];
      parts.push(name ? tr('Pressed {0}.', name) : tr('Pressed the key.'));
    }
    if (sounds(p.mode)) parts.push(tr('Played its sound.'));
    return parts.join(' ');
  }

  function showLeagues() {
    if (!App.cfg) return;
    const want = App.cfg.price.league;
    const names = App.leagues.length ? App.leagues : [want || 'Standard'];
    const chosen = names.includes(want) ? want : names[0];
    for (const select of document.querySelectorAll('select.league')) {
      select.replaceChildren(...names.map((n) => el('option', { value: n }, n)));
      select.value = chosen;
    }
  }

  document.addEventListener('change', (e) => {
    if (!(e.target instanceof HTMLSelectElement) || !e.target.classList.contains('league') || !App.cfg) return;
    App.cfg.price.league = e.target.value;
    showLeagues();
    saveSoon();
  });

  async function answerLink() {
    if (!App.cfg) return;
    try {
      if ((await invoke('account_asked_for')) === true) {
        const account = accountPart();
        if (account && account.open) account.open();
      }
    } catch (e) {
      console.warn('account link', e);
    }
  }

  async function loadLeagues() {
    App.leagues = (await invoke('leagues')) || [];
  }

  refreshers.push(showLeagues);

  TABS.forEach((t) => t.addEventListener('click', () => go(t.dataset.view)));
  $('tabs').addEventListener('keydown', (e) => {
    const step = { ArrowRight: 1, ArrowLeft: -1 }[e.key];
    if (!step) return;
    e.preventDefault();
    const at = TABS.indexOf(document.activeElement);
    const next = TABS[((at < 0 ? VIEWS.indexOf(App.view) : at) + step + TABS.length) % TABS.length];
    next.focus();
    go(next.dataset.view);
  });
  $('arm').addEventListener('click', () => {
    const armed = App.status ? !App.status.armed : true;
    invoke('set_armed', { armed }).catch((e) => console.warn('set_armed', e));
  });
  document.addEventListener('contextmenu', (e) => e.preventDefault());
  addEventListener('blur', () => flushSave());
  document.addEventListener('visibilitychange', () => {
    drawStatus();
    wakeLoops();
  });
  new ResizeObserver(moveTabLine).observe($('tabs'));

  listen('status', (e) => takeStatus(e.payload));
  listen('hud', (e) => {
    if (!App.cfg) return;
    App.cfg.hud = e.payload;
    refreshAll();
  });
  listen('config', async () => {
    if (!App.cfg) return;
    if (savePending()) {
      toast(tr('Your other PC just changed something. Make your last change again.'), true);
      dropSave();
    }
    try {
      await reload();
    } catch (err) {
      console.warn('reload', err);
    }
    refreshAll();
    wakeLoops();
  });
  listen('level', (e) => {
    if (!App.cfg) return;
    for (const r of App.cfg.rules) if (r.id === e.payload.id) main(r.condition).below = e.payload.level;
    refreshAll();
  });
  listen('fired', (e) => {
    lastFired = firedLine(e.payload);
    firedOwed = true;
  });
  listen('avoid', (e) => {
    if (!App.cfg) return;
    App.cfg.price.avoid = e.payload;
    Settings.showAvoided();
  });
  listen('account', (e) => {
    const account = accountPart();
    if (account && account.show) account.show(e.payload);
    showLast();
  });
  listen('account_asked_for', () => answerLink());
  listen('leagues', async () => {
    try {
      await loadLeagues();
    } catch (e) {
      console.warn('leagues', e);
      return;
    }
    if (App.cfg) showLeagues();
  });

  (async () => {
    if (typeof Report !== 'undefined' && Report.look) Report.look();
    try {
      await reload();
      // Without a league list the selectors offer the set league until the
      // "leagues" event brings one.
      await loadLeagues().catch((e) => console.warn('leagues', e));
      refreshAll();
      showStatus(await invoke('get_status'));
      const account = accountPart();
      if (account && account.show) account.show(await invoke('account_view'));
      showLast();
      invoke('set_words', { words: Object.fromEntries(OUTSIDE.map((t) => [t, tr(t)])) }).catch((e) =>
        console.warn('set_words', e),
      );
      await document.fonts.ready;
      moveTabLine();
      document.body.classList.add('ready');
      if (carried.view) await go(carried.view);
      if (!App.cfg.welcomed) Guide.open();
      await answerLink();
      Live.watchGame();
      SkillBar.start();
      if (App.startMarket) App.startMarket();
      if (typeof Update !== 'undefined' && Update.keepLooking) Update.keepLooking();
    } catch (e) {
      console.warn('start', e);
      // Show what could be built: the settings may have come before the fault.
      if (App.cfg) {
        try {
          refreshAll();
        } catch (err) {
          console.warn('start', err);
        }
      }
      document.body.classList.add('ready');
      toast(tr("Brindlet couldn't start. Quit it and open it again."), true);
    }
  })();

  return { go, wanted: () => wanted, changing: () => changing };
})();
