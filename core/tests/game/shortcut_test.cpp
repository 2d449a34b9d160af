/*
 * Checks that a shortcut text is split into four modifier flags and one 8-bit key, or refused with
 * an error. Unlike the key codes, a shortcut has a flag for Super.
 */
#include "game/shortcut.h"

#include <gtest/gtest.h>

namespace brindlet {
namespace {

// Letters give their upper-case code however they are typed, and F4 is 115 because the function
// keys count up from F1 at 112. "Ctrl + D" reads here, although `normalize_key_name` refuses "Ctrl
// + A".
TEST(Shortcut, ReadsModifiersAndOneKey) {
  struct Case {
    const char* text;
    bool ctrl, alt, shift, super;
    int key;
  };
  const Case good[] = {
      {"Ctrl+9", true, false, false, false, '9'},
      {"Ctrl+Shift+9", true, false, true, false, '9'},
      {"shift+ctrl+N", true, false, true, false, 'N'},
      {"Ctrl+Shift+n", true, false, true, false, 'N'},
      {"Alt+F4", false, true, false, false, 115},
      {"F5", false, false, false, false, 116},
      {"Control+Option+Space", true, true, false, false, 32},
      {"Super+KeyA", false, false, false, true, 'A'},
      {"Ctrl+Digit0", true, false, false, false, '0'},
      {"Ctrl+Num5", true, false, false, false, 101},
      {"Ctrl+Numpad5", true, false, false, false, 101},
      {"Ctrl+NumpadAdd", true, false, false, false, 107},
      {"Ctrl+ArrowUp", true, false, false, false, 38},
      {"Ctrl+Escape", true, false, false, false, 27},
      {"Alt+`", false, true, false, false, 192},
      {"Ctrl+-", true, false, false, false, 189},
      {"Ctrl + D", true, false, false, false, 'D'},
  };
  for (const auto& c : good) {
    auto r = parse_shortcut(c.text);
    // Stops the test on an error, since the result is dereferenced next.
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
    EXPECT_EQ(*r, (Shortcut{c.ctrl, c.alt, c.shift, c.super, static_cast<std::uint8_t>(c.key)})) << c.text;
  }
}

// Modifiers alone, mouse buttons and hex codes are refused here, though `normalize_key_name` reads
// "Ctrl", "Left click" and "0x241".
TEST(Shortcut, RefusesWhatNamesNoKey) {
  for (const char* text : {"", "Ctrl+", "Ctrl", "Ctrl+Shift", "Hyper+A", "Ctrl+Left click", "Ctrl+Mouse 4", "Ctrl+Foo",
                           "Ctrl++", "+A", "Ctrl+F25", "Ctrl+0x241", "Ctrl+Key"}) {
    EXPECT_FALSE(parse_shortcut(text).ok()) << text;
  }
}

}  // namespace
}  // namespace brindlet
