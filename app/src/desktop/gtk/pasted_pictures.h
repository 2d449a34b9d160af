// Pictures pasted into the pages. The pages take a pasted picture from the
// paste event's `clipboardData.files`, which is what a page engine gives
// them elsewhere; WebKitGTK gives a page no files, types or items at all
// when the CLIPBOARD holds only a picture, so Ctrl+V in a note did nothing.
// This layer reads such a picture itself and hands the page a paste event
// that carries it as one File, so the pages keep a single way of taking it.
// The pages show no context menu, so the paste keys are the only way in.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brindlet {

// The largest picture handed to a page, in bytes: the most the notes store
// (12 MiB, whose Base64 text is the longest the notes accept).
inline constexpr std::size_t kLargestPastedPicture = 12 * 1024 * 1024;

// After each paste key in `view` (Ctrl+V, Shift+Insert) the CLIPBOARD is
// asked, without waiting, what it holds; when it offers a picture and no
// text, the focused element of the view's page (one of the program's own)
// gets a second paste event whose `clipboardData.files` holds the picture.
// The first one, WebKit's own, carries nothing then. A CLIPBOARD with text
// is left to WebKit alone.
void pass_pasted_pictures(WebKitWebView* view);

// The script that dispatches that paste event at the focused element, with
// `bytes` as a File of the MIME `type` ("image/png", "image/jpeg",
// "image/gif" or "image/webp"); none for any other type and for more than
// kLargestPastedPicture bytes.
std::optional<std::string> pasted_picture_script(std::string_view type, std::string_view bytes);

}  // namespace brindlet
