// The texts of the neutral headers that take this system's wording and are
// not given by a body of their own.
#include "platform/linux/texts.h"
#include "platform/game_input.h"

namespace brindlet {

// A press fails when the X server offers no XTest or the key has no keycode
// in the current keyboard map.
std::string_view key_blocked_text() { return kKeyBlockedLinuxText; }

}  // namespace brindlet
