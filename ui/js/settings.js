// The Settings tab: four panes over App.cfg, each change saved soon; a few
// controls that ask the backend directly.
'use strict';

const Settings = (() => {
  // Which listings a search takes: the Settings tab's choice and the Market form's.
  const LISTINGS = [
    ['available', 'Buyout and in person'],
    ['securable', 'Buyout only'],
    ['online', 'In person, seller online'],
    ['any', 'All, even offline sellers'],
  ];
  const host = $('settings');
  const stored = () => {
    saveSoon();
    show();
  };
  const group = (heading, ...rows) => el('fieldset', { class: 'group' }, heading ? el('h3', {}, heading) : null, rows);
  const thin = () => el('hr', { class: 'thin' });
  const switchFor = (labelText, get, set) => {
    const t = toggle(labelText, (on) => {
      set(on);
      stored();
    });
    t.show = () => t.set(get());
    return t;
  };

  // General.
  const language = el(
    'select',
    { class: 'wide', 'aria-label': tr('Language') },
    LANGUAGES.map(([code, name]) => el('option', { value: code, lang: code }, name)),
  );
  language.value = LANG;
  language.addEventListener('change', async () => {
    const code = language.value;
    if (!(await flushSave())) {
      language.value = LANG;
      return;
    }
    localStorage.setItem('language', code);
    const draft = (o) => (typeof o !== 'undefined' && o && o.draft ? o.draft() : undefined);
    sessionStorage.setItem(
      'carried',
      JSON.stringify({
        view: 'settings',
        question: draft(typeof Account === 'undefined' ? null : Account),
        issue: draft(typeof Report === 'undefined' ? null : Report),
        wanted: App.wanted ? App.wanted() : undefined,
      }),
    );
    await animate(document.body, { opacity: 1 }, { opacity: 0 }, 160);
    document.body.classList.remove('ready');
    location.reload();
  });

  const version = el('span', {}, tr('Your version: {0}', ''));
  const updateButton = el('button', { class: 'btn small', type: 'button' }, tr('Check now'));
  const updateLine = el('p', { class: 'muted two-lines' });
  const hasUpdate = typeof Update !== 'undefined';
  updateButton.addEventListener('click', () => {
    if (!hasUpdate) return;
    // The button installs whenever it reads "Install": after a failed
    // install too, where it tries that version again.
    if (Update.version) Update.install();
    else Update.look();
  });
  function showUpdate() {
    if (!hasUpdate) {
      updateLine.textContent = '';
      updateButton.disabled = true;
      return;
    }
    let text = tr('You have the newest version.');
    if (Update.problem) text = Update.problem;
    else if (Update.state === 'looking') text = tr('Looking for a newer version...');
    else if (Update.state === 'loading') text = tr('Downloading the update...');
    else if (Update.version)
      text = tr('Version {0} is ready. The app closes, updates and opens again.', Update.version);
    if (updateLine.textContent !== text) {
      updateLine.textContent = text;
      animate(updateLine, { opacity: 0 }, { opacity: 1 }, 200);
    }
    const ready = Boolean(Update.version) && Update.state !== 'loading';
    updateButton.textContent = ready ? tr('Install') : tr('Check now');
    updateButton.disabled = Update.state === 'loading' || (Update.state === 'looking' && !Update.version);
    language.disabled = Update.state === 'loading';
  }
  if (hasUpdate && Update.watchers) Update.watchers.push(showUpdate);

  const autostart = toggle(tr('Start with the game'), async (on) => {
    autostart.set(on);
    try {
      await invoke('start_with_game', { on });
    } catch (e) {
      toast(told(e), true);
    }
    showAutostart();
  });
  function showAutostart() {
    invoke('starts_with_game').then(
      (on) => autostart.set(on),
      () => {},
    );
  }

  const gameProgram = el('input', { type: 'text', class: 'game-program cut', 'aria-label': tr('Game program') });
  gameProgram.addEventListener('change', () => {
    const names = gameProgram.value
      .split(',')
      .map((p) => p.trim().replace(/\.exe$/i, ''))
      .filter((p) => p !== '');
    if (names.length) App.cfg.target_processes = names;
    stored();
  });
  const openFolder = el('button', { class: 'btn small', type: 'button' }, tr('Open folder'));
  openFolder.addEventListener('click', () => invoke('open_config_folder').catch((e) => toast(told(e), true)));
  const showGuide = el('button', { class: 'btn small', type: 'button', onclick: () => Guide.open() }, tr('Show'));

  const general = el(
    'div',
    { class: 'columns' },
    group(null, field(tr('Language'), language)),
    thin(),
    group(tr('Updates'), el('div', { class: 'spread' }, version, updateButton), updateLine),
    thin(),
    group(
      tr('Game'),
      field(tr('Start with the game'), autostart),
      el('p', { class: 'muted' }, tr('Brindlet opens in the tray when Path of Exile 2 starts.')),
      field(tr('Game program'), gameProgram),
      field(tr('Settings folder'), openFolder),
      field(tr('First start guide'), showGuide),
    ),
    typeof Report !== 'undefined' && Report.row ? Report.row : null,
  );

  // Price check.
  const priceKey = keyButton(tr('Price check key'), {
    combo: true,
    text: () => (App.cfg ? App.cfg.price.shortcut : ''),
    onKey: (k) => {
      App.cfg.price.shortcut = k;
      stored();
    },
  });
  const league = el('select', { class: 'league wide', 'aria-label': tr('League') });
  const listings = el(
    'select',
    { class: 'wide', 'aria-label': tr('Listings') },
    LISTINGS.map(([value, text]) => el('option', { value }, tr(text))),
  );
  listings.addEventListener('change', () => {
    App.cfg.price.status = listings.value;
    stored();
  });
  const sellers = switchFor(
    tr('Show seller names'),
    () => App.cfg.price.sellers,
    (on) => (App.cfg.price.sellers = on),
  );
  const avoidList = el('div', { class: 'avoid-list' });
  const avoidLine = el('p', { class: 'muted two-lines' });
  const price = el(
    'div',
    { class: 'columns' },
    group(
      null,
      field(tr('Key'), priceKey),
      field(tr('League'), league),
      field(tr('Listings'), listings),
      field(tr('Show seller names'), sellers),
    ),
    thin(),
    group(tr('Waystone mods you avoid'), avoidList, avoidLine),
  );

  function showAvoided(animated) {
    if (!App.cfg) return;
    const before = avoidList.getBoundingClientRect().height;
    const keys = App.cfg.price.avoid || [];
    const rows = new Map([...avoidList.children].map((row) => [row.dataset.key, row]));
    const wanted = keys.map((key) => {
      let row = rows.get(key);
      if (!row) {
        const remove = el(
          'button',
          {
            class: 'icon',
            type: 'button',
            'aria-label': tr('Remove {0}', key),
            'data-tip': tr('Remove'),
            onclick: () => {
              App.cfg.price.avoid = App.cfg.price.avoid.filter((k) => k !== key);
              saveSoon();
              showAvoided(true);
            },
          },
          icon(CROSS),
        );
        row = el('div', { class: 'avoid', 'data-key': key }, el('span', {}, key), remove);
      }
      return row;
    });
    avoidList.replaceChildren(...wanted);
    avoidLine.textContent = keys.length
      ? tr('Waystones with these mods are marked in the price card.')
      : tr('Point at a waystone in the game, press {0} and click the mods you avoid.', App.cfg.price.shortcut);
    const after = avoidList.getBoundingClientRect().height;
    if (animated && before !== after) {
      avoidList.style.overflow = 'hidden';
      animate(avoidList, { height: before + 'px' }, { height: after + 'px' }, 200).then(
        () => (avoidList.style.overflow = ''),
      );
    }
  }

  // Auto helper.
  const toggleKey = keyButton(tr('Start and stop key'), {
    combo: true,
    text: () => (App.cfg ? App.cfg.toggle_shortcut : ''),
    onKey: (k) => {
      App.cfg.toggle_shortcut = k;
      stored();
    },
  });
  const foreground = switchFor(
    tr('Only while the game is in front'),
    () => App.cfg.require_foreground,
    (on) => (App.cfg.require_foreground = on),
  );
  const autoDetect = switchFor(
    tr('Find my life and mana automatically'),
    () => App.cfg.auto_detect_hud,
    (on) => (App.cfg.auto_detect_hud = on),
  );
  const lookAgain = el('button', { class: 'btn small', type: 'button', onclick: () => findGlobes() }, tr('Look again'));
  const checks = numberField(
    '',
    { ...BOUNDS.captures_per_second, step: 5 },
    () => App.cfg.captures_per_second,
    (v) => {
      App.cfg.captures_per_second = Math.round(v);
      saveSoon();
    },
  );
  const volumeText = el('span', { class: 'value' });
  const volumeSaid = (n) => (n === 0 ? tr('Off') : n + '%');
  // The bar spans the volume's bounds, silence to the loudest.
  const loudest = BOUNDS.volume.max;
  const volume = levelBar(
    tr('Volume'),
    (v) => {
      App.cfg.volume = Math.round(v * loudest);
      showVolume();
    },
    () => {
      saveSoon();
      listenTo('chime');
    },
    { min: 0, max: 1, say: (v) => volumeSaid(Math.round(v * loudest)) },
  );
  function showVolume() {
    const n = App.cfg.volume;
    volume.mark(n / loudest);
    volume.fill(n / loudest, n === 0 ? '#6b5a36' : 'var(--gold)');
    volumeText.textContent = volumeSaid(n);
  }
  const banSlot = el('div', { class: 'slot' });
  openSlot(banSlot, false);
  const pressKeys = toggle(tr('Let the app press keys for you'), async (on) => {
    if (on) {
      if (!(await askToPress(banSlot, ''))) return;
    } else {
      refuseBan();
    }
    App.cfg.autopress_acknowledged = on;
    if (!on) {
      for (const r of App.cfg.rules) if (presses(r.mode)) r.mode = 'alert_only';
    }
    saveSoon();
    refreshAll();
  });
  const gap = numberField(
    'ms',
    { ...BOUNDS.global_min_press_gap_ms, step: 10 },
    () => App.cfg.global_min_press_gap_ms,
    (v) => {
      App.cfg.global_min_press_gap_ms = Math.round(v);
      saveSoon();
    },
  );
  const reset = el('button', { class: 'btn small danger', type: 'button' }, tr('Reset'));
  reset.addEventListener('click', async () => {
    const answer = await ask(
      tr('Reset your triggers?'),
      tr('This deletes all your triggers and brings back the first three.'),
      [
        [tr('Keep mine'), 'gold'],
        [tr('Reset'), 'danger'],
      ],
    );
    if (answer !== 1) return;
    try {
      const fresh = await invoke('reset_rules_to_defaults');
      App.cfg.rules = fresh.rules;
      try {
        await learnKeys(App.cfg.rules);
      } catch (e) {
        console.warn('key names', e);
      }
      if (await save()) toast(tr('Triggers reset'));
      else await reload();
    } catch (e) {
      toast(told(e), true);
    }
    refreshAll();
  });
  const helper = el(
    'div',
    { class: 'columns' },
    group(
      tr('Watching'),
      field(tr('Start and stop key'), toggleKey),
      field(tr('Only while the game is in front'), foreground),
      field(tr('Find my life and mana automatically'), autoDetect),
      field(tr('Find life and mana again'), lookAgain),
      field(tr('Screen checks per second'), checks),
      el('p', { class: 'muted' }, tr('A higher number reacts faster but uses more of your PC.')),
    ),
    thin(),
    group(tr('Sound'), field(tr('Volume'), el('div', { class: 'pair volume' }, volume, volumeText))),
    thin(),
    group(
      tr('Pressing keys'),
      field(tr('Let the app press keys for you'), pressKeys),
      el('p', { class: 'muted' }, tr("The game's makers can ban accounts for this.")),
      banSlot,
      field(tr('Shortest time between presses'), gap),
    ),
    thin(),
    group(tr('Triggers'), field(tr('Go back to the first three triggers'), reset)),
  );

  // Overlay.
  const overlayShown = switchFor(
    tr('Show it in the game'),
    () => App.cfg.overlay.shown,
    (on) => (App.cfg.overlay.shown = on),
  );
  const overlayKey = keyButton(tr('Overlay key'), {
    combo: true,
    text: () => (App.cfg ? App.cfg.overlay.shortcut : ''),
    onKey: (k) => {
      App.cfg.overlay.shortcut = k;
      stored();
    },
  });
  const overlayLine = el('p', { class: 'muted two-lines' });
  function showOverlay() {
    if (!App.cfg) return;
    const o = App.cfg.overlay;
    const busy = o.shown && App.status && App.status.overlay_key_busy;
    const look = (busy ? 'warn' : 'muted') + ' two-lines';
    if (overlayLine.className !== look) overlayLine.className = look;
    setText(
      overlayLine,
      busy
        ? tr('Another app uses {0}. Close it or change the key.', o.shortcut)
        : o.shown
          ? tr(
              'Press {0} in the game to move it, resize it and choose its percentages. Clicks go through it otherwise.',
              o.shortcut,
            )
          : tr('It shows if the app is running, and how much life and mana you have.'),
    );
  }
  const overlay = el(
    'div',
    { class: 'columns single' },
    group(null, field(tr('Show it in the game'), overlayShown), field(tr('Key to change it'), overlayKey), overlayLine),
  );

  innerTabs(
    host,
    tr('Settings'),
    [
      [tr('General'), general],
      [tr('Price check'), price],
      [tr('Auto helper'), helper],
      [tr('Overlay'), overlay],
    ],
    () => refuseBan(),
  );

  function show() {
    if (!App.cfg) return;
    for (const b of [priceKey, toggleKey, overlayKey]) b.show();
    listings.value = App.cfg.price.status;
    for (const s of [sellers, foreground, autoDetect, overlayShown]) s.show();
    pressKeys.set(App.cfg.autopress_acknowledged);
    showAvoided(false);
    showVolume();
    showOverlay();
    checks.show();
    gap.show();
    gameProgram.value = App.cfg.target_processes.join(', ');
    showAutostart();
    showUpdate();
  }

  invoke('app_version').then(
    (v) => (version.textContent = tr('Your version: {0}', v)),
    () => {},
  );
  refreshers.push(show);
  return { LISTINGS, show, showOverlay, showAvoided: () => showAvoided(App.view === 'settings') };
})();
