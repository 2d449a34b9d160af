/*
 * Splits a shortcut text at its "+" signs from left to right: each piece before a "+" has to be a
 * modifier word, and what is left over is looked up as the key. The first piece that cannot be
 * read ends the parse with an error, so no half-filled Shortcut is returned.
 */
#include "game/shortcut.h"
#include "base/ascii_text.h"

#include <array>
#include <string>

#include "game/keys.h"

namespace brindlet {

namespace {

// Setting a flag twice changes nothing, so "Ctrl+Control+9" reads the same as "Ctrl+9".
bool set_modifier(std::string_view name, Shortcut& out) {
  static constexpr std::array<std::pair<std::string_view, int>, 10> kModifiers{{
      {"ctrl", 0},
      {"control", 0},
      {"alt", 1},
      {"option", 1},
      {"shift", 2},
      {"super", 3},
      {"win", 3},
      {"meta", 3},
      {"cmd", 3},
      {"command", 3},
  }};
  for (const auto& [word, which] : kModifiers) {
    if (!same_key_text(name, word)) continue;
    (which == 0 ? out.ctrl : which == 1 ? out.alt : which == 2 ? out.shift : out.super) = true;
    return true;
  }
  return false;
}

std::optional<std::uint8_t> key_code(std::string_view name) {
  // Physical key names of keyboard events that the key-name reader does not take.
  if (name.size() == 4 && same_key_text(name.substr(0, 3), "key")) name.remove_prefix(3);
  // The exact length leaves one character after the prefix: "Digit9" becomes "9", while a bare
  // "Digit" stays whole.
  if (name.size() == 6 && same_key_text(name.substr(0, 5), "digit")) name.remove_prefix(5);
  if (same_key_text(name, "escape")) return 27;
  if (same_key_text(name, "return")) return 13;

  auto code = normalize_key_name(name);
  // This check has to come before the narrowing below, or a code with a modifier bit such as 0x139
  // would pass as the plain key 0x39.
  if (!code || *code > 0xFF) return std::nullopt;
  std::uint8_t k = static_cast<std::uint8_t>(*code);
  // Mouse buttons and lone modifier keys are not shortcut keys.
  if (k == 0 || k == 1 || k == 2 || k == 4 || k == 5 || k == 6) return std::nullopt;
  if (k == 16 || k == 17 || k == 18 || k == 91) return std::nullopt;
  return k;
}

}  // namespace

Result<Shortcut> parse_shortcut(std::string_view text) {
  Shortcut out;
  std::string_view rest = text;
  for (;;) {
    // In "Ctrl++" the first "+" ends the modifier and the second is left as the key.
    auto plus = rest.find('+');
    // A "+" at the very end is the key itself only when nothing else follows.
    if (plus == std::string_view::npos || plus + 1 == rest.size()) break;
    std::string_view part = trim_ascii(rest.substr(0, plus), " \t");
    if (!set_modifier(part, out)) {
      return fail("unknown modifier `" + std::string(part) + "` in shortcut `" + std::string(text) + "`");
    }
    rest.remove_prefix(plus + 1);
  }
  std::string_view key = trim_ascii(rest, " \t");
  if (key.empty()) return fail("no key in shortcut `" + std::string(text) + "`");
  auto code = key_code(key);
  if (!code) return fail("unknown key `" + std::string(key) + "` in shortcut `" + std::string(text) + "`");
  out.key = *code;
  return out;
}

}  // namespace brindlet
