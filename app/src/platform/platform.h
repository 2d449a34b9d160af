// The one road to the game and the desktop, by concept: the window system
// (windows, processes, the foreground, the news), screen capture, injected
// input and the clipboard, each an interface of its own, so that code and its
// tests name only what they use. Everything built on them (the game window
// tracker, key chords, the clipboard's loan, the overlay's keyboard
// hand-over) is plain code over these interfaces, in the headers beside
// them.
//
// `Platform` is all four at once: what one connection to a desktop serves.
// The concepts are virtual bases, so that a test may put its fakes of each
// together into one platform.
#pragma once

#include "platform/clipboard.h"
#include "platform/input_injection.h"
#include "platform/screen_capture.h"
#include "platform/window_system.h"

namespace brindlet {

class Platform : public virtual WindowSystem,
                 public virtual ScreenCapture,
                 public virtual InputInjection,
                 public virtual Clipboard {
 public:
  ~Platform() override = default;
};

}  // namespace brindlet
