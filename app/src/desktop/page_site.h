// The program's pages as the web views serve them: the embedded assets on
// the page origin, the navigation the views allow, the page bridge's calls
// handed to the command handler, and pictures pasted into the pages. The
// bridge's script and texts are the shell's (shell/page_bridge.h).
//
// Calls are served only while the view shows one of the program's HTML pages.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/web_desktop.h"
#include "shell/commands.h"

namespace brindlet {

// Serves every page call; false when no command has the call's name.
using CommandHandler = std::function<bool(CommandCall)>;

// The site whose calls go to `handler`, which must outlive it.
PageSite page_site(const CommandHandler* handler);

// The largest picture handed to a page, in bytes: the most the notes store
// (12 MiB, whose Base64 text is the longest the notes accept).
inline constexpr std::size_t kLargestPastedPicture = 12 * 1024 * 1024;

// The script that dispatches a paste event at the focused element, with
// `bytes` as a File of the MIME `type` (one of kPastedPictureTypes); none for
// any other type and for more than kLargestPastedPicture bytes.
std::optional<std::string> pasted_picture_script(std::string_view type, std::string_view bytes);

}  // namespace brindlet
