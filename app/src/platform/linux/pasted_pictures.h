// Pictures pasted into the pages. The pages take a pasted picture from the
// paste event's `clipboardData.files`, which is what a page engine gives
// them elsewhere; WebKitGTK gives a page no files, types or items at all
// when the CLIPBOARD holds only a picture, so Ctrl+V in a note did nothing.
// This layer reads such a picture itself and has the site make the script
// that hands the page a paste event carrying it as one File, so the pages
// keep a single way of taking it. The pages show no context menu, so the
// paste keys are the only way in.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/web_desktop.h"

namespace brindlet {

// After each paste key in `view` (Ctrl+V, Shift+Insert) the CLIPBOARD is
// asked, without waiting, what it holds; when it offers a picture and no
// text, the view runs the site's script for it (PageSite::pasted_picture),
// if any. WebKit's own paste event carries nothing then. A CLIPBOARD with
// text is left to WebKit alone. `site` must outlive the view.
void pass_pasted_pictures(WebKitWebView* view, const PageSite* site);

}  // namespace brindlet
