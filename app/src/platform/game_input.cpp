/*
 * Turns a key code into batches of input events and sends them. The public calls build the list of
 * downs, and press_and_release sends it, holds, and releases in reverse order. press_key_in_game
 * first checks that the input would reach the game.
 */
#include "platform/game_input.h"

#include <thread>
#include <vector>

namespace brindlet {

namespace {

struct Modifier {
  std::uint16_t bit;
  std::uint8_t vk;
};
// Pairs each modifier bit of a key code with its virtual key, in the order they go down: Ctrl,
// Alt, Shift.
constexpr Modifier kModifiers[] = {{0x200, 17}, {0x400, 18}, {0x100, 16}};

InputEvent element(std::uint8_t code, bool up) {
  InputEvent e;
  e.kind = is_mouse_code(code) ? InputEvent::Kind::button : InputEvent::Kind::key;
  e.code = code;
  e.up = up;
  return e;
}

// Presses the downs, holds, then releases every element that went down, last
// first. A partly taken release batch is sent again once for the rest.
// Answers whether every element went through.
bool press_and_release(InputInjection& input, const std::vector<InputEvent>& downs) {
  std::size_t down = std::min(input.send_input(downs), downs.size());
  // Sleeps on the calling thread, so each press blocks it for at least 30 ms, even when no down
  // was taken.
  std::this_thread::sleep_for(kKeyHold);
  std::vector<InputEvent> ups;
  // Only the first `down` events were taken, so only those are released. Testing before the
  // decrement lets the unsigned index stop at 0.
  for (std::size_t i = down; i-- > 0;) {
    InputEvent e = downs[i];
    e.up = true;
    ups.push_back(e);
  }
  bool ups_ok = true;
  if (!ups.empty()) {
    std::size_t sent = std::min(input.send_input(ups), ups.size());
    if (sent < ups.size()) {
      std::vector<InputEvent> rest(ups.begin() + static_cast<std::ptrdiff_t>(sent), ups.end());
      ups_ok = input.send_input(rest) >= rest.size();
    }
  }
  return down == downs.size() && ups_ok;
}

}  // namespace

bool is_mouse_code(std::uint16_t code) {
  std::uint8_t low = static_cast<std::uint8_t>(code & 0xFF);
  return low == 1 || low == 2 || low == 4 || low == 5 || low == 6;
}

Result<void> send_key_combo(InputInjection& input, std::uint16_t code) {
  std::vector<InputEvent> downs;
  for (const Modifier& m : kModifiers) {
    // Code 0x341 gives Ctrl, Shift, then key 0x41. If the player already holds Ctrl, only Shift
    // and the key go down, and so only they are released.
    if ((code & m.bit) != 0 && !input.key_held(m.vk)) downs.push_back(element(m.vk, false));
  }
  downs.push_back(element(static_cast<std::uint8_t>(code & 0xFF), false));
  if (!press_and_release(input, downs)) return fail(std::string(key_blocked_text()));
  return {};
}

void press_key_in_game(Platform& platform, WindowHandle game, std::uint16_t code) {
  if (game == 0) return;
  // A click lands under the cursor, whereas keys go to the foreground window, so each kind has its
  // own test.
  if (is_mouse_code(code)) {
    std::optional<ScreenPoint> cursor = platform.cursor_position();
    if (!cursor || platform.window_at(*cursor) != game) return;
  } else if (platform.foreground_window() != game) {
    return;  // keys typed into another program could land anywhere
  }
  (void)send_key_combo(platform, code);
}

Result<void> press_ctrl_key(InputInjection& input, std::uint8_t vk) {
  InputEvent ctrl{InputEvent::Kind::key, 17, false};
  InputEvent key{InputEvent::Kind::key, vk, false};
  if (!press_and_release(input, {ctrl, key})) {
    return fail(std::string(key_blocked_text()));
  }
  return {};
}

}  // namespace brindlet
