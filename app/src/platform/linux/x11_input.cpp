// Injected input on X11: keys and buttons through XTest, held keys from the
// keyboard's state, idle time from the screen saver extension.
#include "platform/linux/x11_state.h"

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/keysym.h>

namespace brindlet {

namespace {

struct KeysymRow {
  std::uint8_t vk;
  KeySym sym;
};

// Virtual keys other than digits, letters and F1-F24 (US layout for the
// punctuation keys).
constexpr KeysymRow kNamedKeys[] = {
    {8, XK_BackSpace},
    {9, XK_Tab},
    {12, XK_Clear},
    {13, XK_Return},
    {16, XK_Shift_L},
    {17, XK_Control_L},
    {18, XK_Alt_L},
    {19, XK_Pause},
    {20, XK_Caps_Lock},
    {27, XK_Escape},
    {32, XK_space},
    {33, XK_Prior},
    {34, XK_Next},
    {35, XK_End},
    {36, XK_Home},
    {37, XK_Left},
    {38, XK_Up},
    {39, XK_Right},
    {40, XK_Down},
    {41, XK_Select},
    {42, XK_Print},
    {43, XK_Execute},
    {44, XK_Print},
    {45, XK_Insert},
    {46, XK_Delete},
    {47, XK_Help},
    {91, XK_Super_L},
    {92, XK_Super_R},
    {93, XK_Menu},
    {96, XK_KP_0},
    {97, XK_KP_1},
    {98, XK_KP_2},
    {99, XK_KP_3},
    {100, XK_KP_4},
    {101, XK_KP_5},
    {102, XK_KP_6},
    {103, XK_KP_7},
    {104, XK_KP_8},
    {105, XK_KP_9},
    {106, XK_KP_Multiply},
    {107, XK_KP_Add},
    {108, XK_KP_Separator},
    {109, XK_KP_Subtract},
    {110, XK_KP_Decimal},
    {111, XK_KP_Divide},
    {144, XK_Num_Lock},
    {145, XK_Scroll_Lock},
    {160, XK_Shift_L},
    {161, XK_Shift_R},
    {162, XK_Control_L},
    {163, XK_Control_R},
    {164, XK_Alt_L},
    {165, XK_Alt_R},
    {173, XF86XK_AudioMute},
    {174, XF86XK_AudioLowerVolume},
    {175, XF86XK_AudioRaiseVolume},
    {176, XF86XK_AudioNext},
    {177, XF86XK_AudioPrev},
    {178, XF86XK_AudioStop},
    {179, XF86XK_AudioPlay},
    {186, XK_semicolon},
    {187, XK_equal},
    {188, XK_comma},
    {189, XK_minus},
    {190, XK_period},
    {191, XK_slash},
    {192, XK_grave},
    {219, XK_bracketleft},
    {220, XK_backslash},
    {221, XK_bracketright},
    {222, XK_apostrophe},
    {226, XK_less},
};

// The key that gives the keysym without a modifier (the key a virtual-key
// code names), else any key that gives it.
KeyCode keycode_for(Display* d, KeySym sym) {
  if (sym == 0) return 0;
  int min_code = 0, max_code = 0;
  XDisplayKeycodes(d, &min_code, &max_code);
  for (int code = min_code; code <= max_code; ++code) {
    if (XkbKeycodeToKeysym(d, static_cast<KeyCode>(code), 0, 0) == sym) return static_cast<KeyCode>(code);
  }
  return XKeysymToKeycode(d, sym);
}

constexpr unsigned kMouseButtons[7] = {0, 1, 3, 0, 2, 8, 9};

bool is_mouse_code(std::uint8_t code) { return code == 1 || code == 2 || code == 4 || code == 5 || code == 6; }

}  // namespace

unsigned long keysym_for_virtual_key(std::uint8_t vk) {
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= 112 && vk <= 135) return XK_F1 + (vk - 112);
  for (const KeysymRow& row : kNamedKeys) {
    if (row.vk == vk) return row.sym;
  }
  return 0;
}

std::size_t X11Platform::send_input(const std::vector<InputEvent>& batch) {
  State& s = *state_;
  LockGuard guard(s.lock);
  Display* d = s.display;
  if (!s.has_test) return 0;
  // Keeps the keyboard map current: the server tells every client of a change.
  s.absorb();
  std::size_t sent = 0;
  for (const InputEvent& e : batch) {
    Bool ok = False;
    if (e.kind == InputEvent::Kind::button) {
      unsigned button = e.code < 7 ? kMouseButtons[e.code] : 0;
      if (button != 0) ok = XTestFakeButtonEvent(d, button, e.up ? False : True, CurrentTime);
    } else {
      KeyCode code = keycode_for(d, keysym_for_virtual_key(e.code));
      if (code != 0) ok = XTestFakeKeyEvent(d, code, e.up ? False : True, CurrentTime);
    }
    if (!ok) break;
    ++sent;
  }
  XSync(d, False);
  return sent;
}

bool X11Platform::key_held(std::uint8_t vk) {
  State& s = *state_;
  LockGuard guard(s.lock);
  Display* d = s.display;
  if (is_mouse_code(vk)) {
    Window root, child;
    int rx, ry, wx, wy;
    unsigned mask = 0;
    XQueryPointer(d, s.root, &root, &child, &rx, &ry, &wx, &wy, &mask);
    unsigned button = kMouseButtons[vk];
    return button >= 1 && button <= 5 && (mask & (Button1Mask << (button - 1))) != 0;
  }
  std::vector<KeySym> syms;
  switch (vk) {
    case 16:
      syms = {XK_Shift_L, XK_Shift_R};
      break;
    case 17:
      syms = {XK_Control_L, XK_Control_R};
      break;
    case 18:
      syms = {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R};
      break;
    default:
      if (KeySym sym = keysym_for_virtual_key(vk)) syms = {sym};
  }
  if (syms.empty()) return false;
  char keys[32];
  XQueryKeymap(d, keys);
  for (KeySym sym : syms) {
    KeyCode code = keycode_for(d, sym);
    if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0) return true;
  }
  return false;
}

std::uint64_t X11Platform::idle_milliseconds() {
  State& s = *state_;
  LockGuard guard(s.lock);
  if (!s.has_screensaver) return 0;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (!info) return 0;
  std::uint64_t idle = 0;
  if (XScreenSaverQueryInfo(s.display, s.root, info)) idle = info->idle;
  XFree(info);
  return idle;
}

}  // namespace brindlet
