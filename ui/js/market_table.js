// The market's tables: the search form's filters by group, their option
// lists, the trade site's item types, the orders offered and the labels of
// the offers' totals, with the lookups the form and the descriptions use.
'use strict';

const MarketTable = (() => {
  // Filter rows: [filter id, label, kind]; a kind of "range" is a pair of
  // number boxes, any other kind names its option list.
  const GROUPS = [
    [
      'equipment',
      'Equipment',
      [
        ['damage', 'Damage', 'range'],
        ['aps', 'Attacks per second', 'range'],
        ['crit', 'Critical chance', 'range'],
        ['dps', 'DPS', 'range'],
        ['pdps', 'Physical DPS', 'range'],
        ['edps', 'Elemental DPS', 'range'],
        ['reload_time', 'Reload time', 'range'],
        ['ar', 'Armour', 'range'],
        ['ev', 'Evasion', 'range'],
        ['es', 'Energy shield', 'range'],
        ['ward', 'Runic ward', 'range'],
        ['block', 'Block', 'range'],
        ['spirit', 'Spirit', 'range'],
        ['rune_sockets', 'Augmentable sockets', 'range'],
        ['total_augment_sockets', 'Total augment sockets', 'range'],
      ],
    ],
    [
      'requirements',
      'Requirements',
      [
        ['lvl', 'Level needed', 'range'],
        ['str', 'Strength needed', 'range'],
        ['dex', 'Dexterity needed', 'range'],
        ['int', 'Intelligence needed', 'range'],
      ],
    ],
    [
      'endgame',
      'Endgame',
      [
        ['map_tier', 'Waystone tier', 'range'],
        ['map_packsize', 'Pack size', 'range'],
        ['map_magic_monsters', 'Monster effectiveness', 'range'],
        ['map_iir', 'Item rarity', 'range'],
        ['map_rare_monsters', 'Monster rarity', 'range'],
        ['map_revives', 'Revives', 'range'],
        ['map_bonus', 'Waystone drop chance', 'range'],
        ['ultimatum_hint', 'Ultimatum hint', 'ultimatum'],
      ],
    ],
    [
      'misc',
      'Miscellaneous',
      [
        ['gem_level', 'Gem level', 'range'],
        ['gem_sockets', 'Gem sockets', 'range'],
        ['area_level', 'Area level', 'range'],
        ['stack_size', 'Stack size', 'range'],
        ['identified', 'Identified', 'yes'],
        ['fractured_item', 'Fractured', 'yes'],
        ['corrupted', 'Corrupted', 'yes'],
        ['sanctified', 'Sanctified', 'yes'],
        ['twice_corrupted', 'Twice corrupted', 'yes'],
        ['mutated', 'Cultivated Vaal unique', 'yes'],
        ['veiled', 'Unrevealed', 'yes'],
        ['desecrated', 'Desecrated', 'yes'],
        ['crafted', 'Crafted', 'yes'],
        ['foreseeing', 'Foreseeing', 'yes'],
        ['mirrored', 'Mirrored', 'yes'],
        ['sanctum_gold', 'Sacred Water', 'range'],
        ['unidentified_tier', 'Unidentified tier', 'range'],
      ],
    ],
    [
      'trade',
      'Trade',
      [
        ['indexed', 'Listed within', 'indexed'],
        ['sale_type', 'Sale type', 'sale'],
        ['fee', 'Gold fee', 'range'],
      ],
    ],
  ];

  // The filters of the top of the form, described apart.
  const TOP = [
    ['category', 'Item type', 'category'],
    ['rarity', 'Rarity', 'rarity'],
    ['price', 'Price', 'currency'],
    ['ilvl', 'Item level', 'range'],
    ['quality', 'Quality', 'range'],
  ];

  // Option lists: [value, label]; the first, empty value sets null.
  const OPTIONS = {
    rarity: [
      ['', 'Any rarity'],
      ['nonunique', 'Not unique'],
      ['normal', 'Normal'],
      ['magic', 'Magic'],
      ['rare', 'Rare'],
      ['unique', 'Unique'],
      ['uniquefoil', 'Unique (foil)'],
    ],
    currency: [
      ['', 'Worth in Exalted'],
      ['exalted_divine', 'Exalted or Divine'],
      ['exalted', 'Exalted'],
      ['divine', 'Divine'],
      ['chaos', 'Chaos'],
      ['annul', 'Annulment'],
      ['vaal', 'Vaal'],
      ['regal', 'Regal'],
      ['alch', 'Alchemy'],
      ['aug', 'Augmentation'],
      ['transmute', 'Transmutation'],
      ['mirror', 'Mirror of Kalandra'],
    ],
    indexed: [
      ['', 'Any time'],
      ['1hour', '1 hour'],
      ['3hours', '3 hours'],
      ['12hours', '12 hours'],
      ['1day', '1 day'],
      ['3days', '3 days'],
      ['1week', '1 week'],
      ['2weeks', '2 weeks'],
      ['1month', '1 month'],
      ['2months', '2 months'],
    ],
    yes: [
      ['', 'Either'],
      ['true', 'Yes'],
      ['false', 'No'],
    ],
    ultimatum: [
      ['', 'Any'],
      ['Victorious', 'Victorious'],
      ['Cowardly', 'Cowardly'],
      ['Deadly', 'Deadly'],
    ],
    sale: [
      ['', 'Any with a price'],
      ['priced_with_info', 'Price with a note'],
      ['unpriced', 'No price'],
      ['any', 'Any'],
    ],
  };

  // Item types by option group; the trade site's category ids.
  const CATEGORIES = [
    [
      'Weapons',
      [
        ['weapon', 'Any weapon'],
        ['weapon.onemelee', 'Any one-handed melee'],
        ['weapon.twomelee', 'Any two-handed melee'],
        ['weapon.unarmed', 'Unarmed'],
        ['weapon.ranged', 'Any ranged weapon'],
        ['weapon.caster', 'Any caster weapon'],
        ['weapon.bow', 'Bows'],
        ['weapon.crossbow', 'Crossbows'],
        ['weapon.wand', 'Wands'],
        ['weapon.sceptre', 'Sceptres'],
        ['weapon.staff', 'Staves'],
        ['weapon.warstaff', 'Quarterstaves'],
        ['weapon.spear', 'Spears'],
        ['weapon.flail', 'Flails'],
        ['weapon.onemace', 'One-handed maces'],
        ['weapon.twomace', 'Two-handed maces'],
        ['weapon.onesword', 'One-handed swords'],
        ['weapon.twosword', 'Two-handed swords'],
        ['weapon.oneaxe', 'One-handed axes'],
        ['weapon.twoaxe', 'Two-handed axes'],
        ['weapon.claw', 'Claws'],
        ['weapon.dagger', 'Daggers'],
        ['weapon.talisman', 'Talismans'],
        ['weapon.trap', 'Traps'],
        ['weapon.rod', 'Fishing rods'],
      ],
    ],
    [
      'Armour',
      [
        ['armour', 'Any armour'],
        ['armour.helmet', 'Helmets'],
        ['armour.chest', 'Body armours'],
        ['armour.gloves', 'Gloves'],
        ['armour.boots', 'Boots'],
        ['armour.shield', 'Any shield'],
        ['armour.towershield', 'Tower shields'],
        ['armour.targe', 'Targes'],
        ['armour.crestshield', 'Crest shields'],
        ['armour.buckler', 'Bucklers'],
        ['armour.focus', 'Foci'],
        ['armour.quiver', 'Quivers'],
      ],
    ],
    [
      'Jewellery and jewels',
      [
        ['accessory', 'Any jewellery'],
        ['accessory.amulet', 'Amulets'],
        ['accessory.belt', 'Belts'],
        ['accessory.ring', 'Rings'],
        ['jewel', 'Jewels'],
      ],
    ],
    [
      'Flasks and gems',
      [
        ['flask', 'Any flask'],
        ['flask.life', 'Life flasks'],
        ['flask.mana', 'Mana flasks'],
        ['flask.charm', 'Charms'],
        ['gem', 'Any gem'],
        ['gem.activegem', 'Skill gems'],
        ['gem.supportgem', 'Support gems'],
        ['gem.metagem', 'Meta gems'],
      ],
    ],
    [
      'Endgame',
      [
        ['map', 'Any endgame item'],
        ['map.waystone', 'Waystones'],
        ['map.tablet', 'Tablets'],
        ['map.fragment', 'Map fragments'],
        ['map.logbook', 'Logbooks'],
        ['map.breachstone', 'Breachstones'],
        ['map.barya', 'Baryas'],
        ['map.ultimatum', 'Ultimatum keys'],
        ['map.bosskey', 'Pinnacle keys'],
      ],
    ],
    [
      'Other',
      [
        ['currency', 'Any currency'],
        ['currency.omen', 'Omens'],
        ['currency.socketable', 'Any augment'],
        ['currency.rune', 'Runes'],
        ['currency.soulcore', 'Soul cores'],
        ['currency.idol', 'Idols'],
        ['sanctum.relic', 'Relics'],
        ['card', 'Divination cards'],
      ],
    ],
  ];

  // Filters that can order the results, in the order offered.
  const SORTS = ['dps', 'pdps', 'edps', 'ar', 'ev', 'es', 'block', 'spirit'];

  // Labels of the offers' totals.
  const TOTALS = {
    dps: 'DPS',
    pdps: 'Physical DPS',
    edps: 'Elemental DPS',
    resistance: 'Resistance',
    life: 'Life',
    es: 'Energy shield',
    mana: 'Mana',
    attributes: 'Attr',
  };

  const LABELS_OF = new Map();
  const GROUP_OF = new Map();
  for (const [id, text] of TOP) LABELS_OF.set(id, text);
  for (const [group, , rows] of GROUPS) {
    for (const [id, text] of rows) {
      LABELS_OF.set(id, text);
      GROUP_OF.set(id, group);
    }
  }
  GROUP_OF.set('account', 'trade');
  GROUP_OF.set('collapse', 'trade');
  const KIND_OF = new Map([...TOP, ...GROUPS.flatMap(([, , rows]) => rows)].map(([id, , kind]) => [id, kind]));
  const CATEGORY_LABELS = new Map(CATEGORIES.flatMap(([, rows]) => rows));

  // The English label of a filter, its group and its kind.
  const labelOf = (id) => LABELS_OF.get(id);
  const groupOf = (id) => GROUP_OF.get(id);
  const kindOf = (id) => KIND_OF.get(id);

  function optionLabel(list, value) {
    const found = OPTIONS[list].find(([v]) => v === value);
    return found ? tr(found[1]) : String(value);
  }

  function categoryLabel(id) {
    return CATEGORY_LABELS.has(id) ? tr(CATEGORY_LABELS.get(id)) : String(id);
  }

  return { GROUPS, OPTIONS, CATEGORIES, SORTS, TOTALS, labelOf, groupOf, kindOf, optionLabel, categoryLabel };
})();
