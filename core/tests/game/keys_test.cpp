/*
 * Checks the 16-bit key codes in both directions, from code to display text and from typed text to
 * code. The low byte is the key; above it 0x100 is Shift, 0x200 is Ctrl and 0x400 is Alt. A round
 * trip over the codes then ties the two directions together.
 */
#include "game/keys.h"

#include <gtest/gtest.h>

namespace brindlet {
namespace {

// A key without a name shows as "Key" and its decimal number. Bits above the three modifiers leave
// no trace in the text: 0x841 shows as plain "A".
TEST(Keys, DisplayNames) {
  struct Case {
    std::uint16_t code;
    const char* text;
  };
  const Case cases[] = {
      {0, "Key 0"},
      {3, "Key 3"},
      {7, "Key 7"},
      {1, "Left click"},
      {6, "Mouse 5"},
      {0x31, "1"},
      {0x241, "Ctrl+A"},
      {0x339, "Ctrl+Shift+9"},
      {0x16B, "Shift+Num+"},
      {0x270, "Ctrl+F1"},
      {0x787, "Ctrl+Alt+Shift+F24"},
      {0x841, "A"},
      {226, "<"},
      {220, "\\"},
      {0x639, "Ctrl+Alt+9"},
      {32, "Space"},
      {255, "Key 255"},
      {136, "Key 136"},
  };
  for (const auto& c : cases) EXPECT_EQ(key_display_name(c.code), c.text) << c.code;
}

// The last part is the key even if it names a modifier, so "Ctrl+Ctrl" is 0x200 + 0x11 = 0x211. A
// space after the plus is accepted, one before it is not.
TEST(Keys, ReadingTexts) {
  struct Case {
    const char* text;
    std::optional<std::uint16_t> code;
  };
  const Case cases[] = {
      {"  Space \t", 32},
      {"space", 32},
      {"a", 65},
      {"A", 65},
      {"ArrowLeft", 37},
      {"arrowleft", 37},
      {"NumpadAdd", 107},
      {"Numpad5", 101},
      {"numpad5", {}},
      {"NumpadEnter", {}},
      {"Escape", {}},
      {"Esc", 27},
      {"F12", 123},
      {"f12", 123},
      {"F0", {}},
      {"F25", {}},
      {"F+5", 116},
      {"0x241", 0x241},
      {"0X1f", 0x1F},
      {"0x", {}},
      {"0x10000", {}},
      {"Ctrl+", {}},
      {"Ctrl + A", {}},
      {"Ctrl+ A", 0x241},
      {"Ctrl", 17},
      {"Ctrl+Ctrl", 0x211},
      {"shift+ctrl+a", 0x341},
      {"Ctrl+Shift+9", 0x339},
      {"CTRL+alt+shift+f24", 0x787},
      {"", {}},
      {"   ", {}},
      {"IntlBackslash", 226},
      {"<", 226},
      {"Quote", 222},
      {"ContextMenu", 93},
      {"Left click", 1},
      {"mouse 4", 5},
      {"é", {}},
      {"ab", {}},
      {"Numpad", {}},
      {"Num*", 106},
      {"-", 189},
      {"F-1", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_key_name(c.text), c.code) << "'" << c.text << "'";
}

TEST(Keys, DisplayTextsReadBack) {
  for (unsigned mods = 0; mods < 8; ++mods) {
    for (unsigned k = 0; k < 256; ++k) {
      std::uint16_t code = static_cast<std::uint16_t>((mods << 8) | k);
      std::string text = key_display_name(code);
      // Searched for anywhere in the text, because modifiers may stand in front of it.
      if (text.find("Key ") != std::string::npos) continue;  // codes without a name
      EXPECT_EQ(normalize_key_name(text), code) << text;
    }
  }
  EXPECT_EQ(key_display_name(*normalize_key_name("shift+ctrl+9")), "Ctrl+Shift+9");
}

// Compares the texts letter by letter and not the keys they mean, so a different order of
// modifiers is a different text.
TEST(Keys, TextComparisonFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(same_key_text("Ctrl+D", "ctrl+d"));
  EXPECT_FALSE(same_key_text("Ctrl+Shift+9", "Shift+Ctrl+9"));
  EXPECT_FALSE(same_key_text("Ä", "ä"));
  EXPECT_FALSE(same_key_text("[", "{"));
}

}  // namespace
}  // namespace brindlet
