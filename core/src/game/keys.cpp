/*
 * Turns key text into a 16-bit code and a code back into text. Reading is recursive: read_key
 * hands modifier prefixes to read_with_modifier, which calls it again for the remainder, and it
 * rewrites aliases and numpad names before reading them anew. A named key fills the low byte and
 * modifiers are added by OR. Both directions use the same name table.
 */
#include "game/keys.h"
#include "base/ascii_text.h"

#include <array>
#include <charconv>
#include <utility>

namespace brindlet {

namespace {

struct KeyName {
  std::string_view name;
  std::uint16_t code;
};

// Reading and display both take the first matching row, so of two rows with one code the earlier
// would give the shown name.
constexpr std::array<KeyName, 57> kKeyNames{{
    {"Shift", 16},        {"Ctrl", 17},         {"Alt", 18},        {"Caps Lock", 20},   {"Pause", 19},
    {"Print Screen", 44}, {"Scroll Lock", 145}, {"Num Lock", 144},  {"Win", 91},         {"Menu", 93},
    {"<", 226},           {"Num*", 106},        {"Num+", 107},      {"Num-", 109},       {"Num.", 110},
    {"Num/", 111},        {"Space", 32},        {"Enter", 13},      {"Tab", 9},          {"Esc", 27},
    {"Backspace", 8},     {"Left click", 1},    {"Right click", 2}, {"Middle click", 4}, {"Mouse 4", 5},
    {"Mouse 5", 6},       {"Left", 37},         {"Up", 38},         {"Right", 39},       {"Down", 40},
    {"Insert", 45},       {"Delete", 46},       {"Home", 36},       {"End", 35},         {"PageUp", 33},
    {"PageDown", 34},     {"Num0", 96},         {"Num1", 97},       {"Num2", 98},        {"Num3", 99},
    {"Num4", 100},        {"Num5", 101},        {"Num6", 102},      {"Num7", 103},       {"Num8", 104},
    {"Num9", 105},        {"`", 192},           {"-", 189},         {"=", 187},          {"[", 219},
    {"]", 221},           {";", 186},           {"'", 222},         {",", 188},          {".", 190},
    {"/", 191},           {"\\", 220},
}};

// Each right-hand name must be one that read_key can read, since an alias is resolved by reading
// that name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 26> kKeyAliases{{
    {"NumpadAdd", "Num+"},
    {"NumpadSubtract", "Num-"},
    {"NumpadMultiply", "Num*"},
    {"NumpadDivide", "Num/"},
    {"NumpadDecimal", "Num."},
    {"ScrollLock", "Scroll Lock"},
    {"NumLock", "Num Lock"},
    {"CapsLock", "Caps Lock"},
    {"PrintScreen", "Print Screen"},
    {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"},
    {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},
    {"Minus", "-"},
    {"Equal", "="},
    {"Comma", ","},
    {"Period", "."},
    {"Slash", "/"},
    {"Backslash", "\\"},
    {"Semicolon", ";"},
    {"Quote", "'"},
    {"Backquote", "`"},
    {"BracketLeft", "["},
    {"BracketRight", "]"},
    {"IntlBackslash", "<"},
    {"ContextMenu", "Menu"},
}};

bool starts_with_folded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && same_key_text(text.substr(0, prefix.size()), prefix);
}

// A number in the given base with an optional leading plus sign, fitting 16 bits.
std::optional<std::uint16_t> read_u16(std::string_view text, int base) {
  // from_chars does not accept a plus sign, so one is removed here; a second sign is then refused.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint16_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Trailing text such as "12x" and values above 65535 both count as unreadable, not as a partial
  // number.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Declared ahead because read_key and read_with_modifier call each other.
std::optional<std::uint16_t> read_key(std::string_view text, int depth);

// Nothing comes back both when the prefix is absent and when the rest cannot be read, so read_key
// simply goes on to its other forms. OR makes order and repeats irrelevant: "shift+ctrl+a" equals
// "ctrl+shift+a".
std::optional<std::uint16_t> read_with_modifier(std::string_view text, std::string_view prefix, std::uint16_t bit,
                                                int depth) {
  if (!starts_with_folded(text, prefix)) return std::nullopt;
  auto rest = read_key(text.substr(prefix.size()), depth + 1);
  if (!rest) return std::nullopt;
  return static_cast<std::uint16_t>(*rest | bit);
}

std::optional<std::uint16_t> read_key(std::string_view text, int depth) {
  // Depth 64 is still read: 64 prefixes before a letter pass, a 65th fails.
  if (depth > 64) return std::nullopt;  // a text can only hold so many prefixes
  // Trimming happens at each level, so "ctrl+ a" is read like "ctrl+a".
  text = trim_ascii(text);
  if (text.empty()) return std::nullopt;
  if (auto c = read_with_modifier(text, "ctrl+", kCtrlBit, depth)) return c;
  if (auto c = read_with_modifier(text, "alt+", kAltBit, depth)) return c;
  if (auto c = read_with_modifier(text, "shift+", kShiftBit, depth)) return c;

  // Aliases must come before the Numpad rule, which would turn "NumpadAdd" into the unknown
  // "NumAdd".
  for (const auto& [alias, name] : kKeyAliases) {
    if (same_key_text(text, alias)) return read_key(name, depth + 1);
  }
  if (text.size() >= 6 && text.substr(0, 6) == "Numpad") {
    // "Numpad5" is read again as "Num5" and gives 101. The temporary string lives until the call
    // returns, and the result is a plain number.
    return read_key("Num" + std::string(text.substr(6)), depth + 1);
  }
  // Digits and letters use their uppercase ASCII code, so "a" and "A" both give 65. Other single
  // characters, such as "-", fall through to the table.
  if (text.size() == 1) {
    char c = text[0];
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return static_cast<std::uint16_t>(c);
    if (c >= 'a' && c <= 'z') return static_cast<std::uint16_t>(c - 'a' + 'A');
  }
  for (const auto& row : kKeyNames) {
    if (same_key_text(text, row.name)) return row.code;
  }
  if (text[0] == 'F' || text[0] == 'f') {
    if (auto n = read_u16(text.substr(1), 10); n && *n >= 1 && *n <= 24) {
      // F1 to F24 map to 112 to 135, so "F5" gives 116.
      return static_cast<std::uint16_t>(111 + *n);
    }
  }
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // A hex number is taken as the whole code, so it may carry modifier bits or be zero;
    // rule_key_settable tells whether a code fits a rule.
    return read_u16(text.substr(2), 16);
  }
  return std::nullopt;
}

}  // namespace

bool same_key_text(std::string_view a, std::string_view b) { return equals_ascii_nocase(a, b); }

// Modifiers come out in a fixed order however they were typed: "shift+ctrl+a" is shown as
// "Ctrl+Shift+A". Other bits above the low byte are not shown.
std::string key_display_name(std::uint16_t code) {
  std::string out;
  if (code & kCtrlBit) out += "Ctrl+";
  if (code & kAltBit) out += "Alt+";
  if (code & kShiftBit) out += "Shift+";
  unsigned k = code & 0xFF;
  if ((k >= '0' && k <= '9') || (k >= 'A' && k <= 'Z')) {
    out += static_cast<char>(k);
    return out;
  }
  // The reverse of the reading rule: 116 - 111 gives "F5".
  if (k >= 112 && k <= 135) {
    out += "F" + std::to_string(k - 111);
    return out;
  }
  for (const auto& row : kKeyNames) {
    if (row.code == k) {
      out += row.name;
      return out;
    }
  }
  out += "Key " + std::to_string(k);
  return out;
}

std::optional<std::uint16_t> normalize_key_name(std::string_view text) { return read_key(text, 0); }

// Refuses a code with bits outside the modifiers and the low byte, and one whose low byte is zero,
// which would be modifiers with no key.
bool rule_key_settable(std::uint16_t code) {
  // The left button counts too: it is the first skill slot's own key.
  return (code & ~(kModifierBits | 0xff)) == 0 && (code & 0xff) != 0;
}

}  // namespace brindlet
