// What the tests of the main window share: the answers of a backend with the
// default settings, and a status record.
'use strict';

const TUNING = {
  strip_width: 0.3,
  min_row_coverage: 0.35,
  max_gap_rows: 4,
  top_inset: 0,
  bottom_inset: 0.04,
  pale_top: 0.07,
};

function globeRule(id, name, globe, below, key, cooldown, mode, sound) {
  return {
    id,
    name,
    enabled: true,
    condition: { kind: 'globe', globe, below, tuning: { ...TUNING } },
    key,
    mode,
    sound,
    cooldown_ms: cooldown,
    debounce_ticks: 2,
  };
}

function defaultConfig() {
  return {
    captures_per_second: 30,
    require_foreground: true,
    game_picture: false,
    toggle_shortcut: 'Ctrl+9',
    global_min_press_gap_ms: 150,
    target_processes: ['PathOfExileSteam', 'PathOfExile'],
    rules: [
      globeRule('life-flask', 'Life flask', 'life', 0.5, 49, 2500, 'alert_only', 'bell'),
      globeRule('mana-flask', 'Mana flask', 'mana', 0.3, 50, 3000, 'alert_only', 'drop'),
      globeRule('energy-shield', 'Energy shield', 'energy_shield', 0.25, 51, 3000, 'disabled', 'chime'),
    ],
    price: { shortcut: 'Ctrl+D', league: '', status: 'available', sellers: true, list: false, avoid: [] },
    volume: 60,
    overlay: { shown: true, shortcut: 'Ctrl+Shift+9', x: 0.27, y: 0.79, size: 1, opacity: 1, hidden: [] },
    notes: { shown: true, shortcut: 'Ctrl+Shift+N', left: false },
    stash: { shown: true, shortcut: 'Ctrl+Shift+F' },
    recap: true,
    autopress_acknowledged: false,
    auto_detect_hud: true,
    welcomed: true,
    hud: null,
    meter_version: 4,
  };
}

function status(fields = {}) {
  return {
    status: 'running',
    armed: true,
    game: 'PathOfExileSteam.exe',
    game_state: 'playing',
    minimized: false,
    rules: [],
    hud_detected: true,
    price_key_busy: false,
    toggle_key_busy: false,
    overlay_key_busy: false,
    stash_key_busy: false,
    globes_hidden: [false, false],
    amounts: { life: null, shield: null, mana: null, ward: false },
    skills: Array(8).fill('unknown'),
    ...fields,
  };
}

const KEY_NAMES = {
  1: 'Left click',
  2: 'Right click',
  4: 'Middle click',
  5: 'Mouse 4',
  49: '1',
  50: '2',
  51: '3',
  81: 'Q',
  69: 'E',
  82: 'R',
  84: 'T',
  70: 'F',
};

// The market view before any search, as the backend writes it.
function emptyMarket() {
  return {
    adding: false,
    currencies: {},
    league: '',
    left: 0,
    list: 0,
    offers: [],
    search: { filters: {}, sort: null, stats: [], text: '' },
    total: 0,
  };
}

// The account as the backend shows it before anybody signed in.
function accountView(fields = {}) {
  return {
    available: true,
    person: 'out',
    name: null,
    email: null,
    syncing: 'idle',
    synced_at: null,
    problem: null,
    off: [],
    ...fields,
  };
}

// Answers of the stand-in bridge; `config` and `extra` replace the defaults.
function answers({ config = {}, extra = {}, statusFields = {} } = {}) {
  return {
    config_revision: { ok: 7 },
    get_config: { ok: { ...defaultConfig(), ...config } },
    save_config: { ok: null },
    get_status: { ok: status(statusFields) },
    leagues: { ok: ['Dawn', 'Standard'] },
    app_version: { ok: '7.8.9' }, // a stand-in; the pages show whatever they are answered
    starts_with_game: { ok: false },
    set_words: { ok: null },
    welcomed: { ok: null },
    account_asked_for: { ok: false },
    account_view: { ok: accountView() },
    report_view: { ok: { issues: true, crash: null } },
    play_sound: { ok: null },
    skill_keys: { ok: [1, 5, 2, 81, 69, 82, 84, 70] },
    skills_view: { ok: [] },
    market_view: { ok: emptyMarket() },
    market_past: { ok: { saved: [], recent: [], unsaved: false, full: false } },
    market_search: { ok: null },
    market_more: { ok: null },
    market_save: { ok: null },
    market_rename: { ok: null },
    market_site: { ok: null },
    market_visit: { ok: null },
    // A copy with nothing newer on offer.
    newer_version: { ok: null },
    download_update: { error: 'You already have the newest version.' },
    install_update: { error: "The update couldn't be installed." },
    ...extra,
  };
}

// format_key answers per key code; the bridge stand-in answers by name only,
// so the page test installs this over it.
function formatKeys(names) {
  const invoke = window.__BRINDLET__.core.invoke;
  window.__BRINDLET__.core.invoke = (name, args) => {
    if (name === 'format_key') {
      window.fakeBridge.calls.push({ name, args: [args], argCount: 2 });
      const base = args.vk & 0xff;
      const mods = [
        args.vk & 0x200 ? 'Ctrl+' : '',
        args.vk & 0x400 ? 'Alt+' : '',
        args.vk & 0x100 ? 'Shift+' : '',
      ].join('');
      const plain =
        (base >= 0x30 && base <= 0x39) || (base >= 0x41 && base <= 0x5a) ? String.fromCharCode(base) : 'Key ' + base;
      return Promise.resolve(mods + (names[base] || plain));
    }
    return invoke(name, args);
  };
}

module.exports = { accountView, emptyMarket, defaultConfig, status, answers, formatKeys, KEY_NAMES };
