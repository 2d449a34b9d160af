// The web side of the windows on WebKitGTK: one web context that serves the
// program's pages from the site's answers, the navigation guard, and views
// whose pages get the bridge, their calls travelling through WebKit's
// script messages.
//
// Calls are handed to the site only for views made here.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/web_desktop.h"

namespace brindlet {

// A new web context that answers the site's scheme from `site`, which must
// outlive it. The caller owns it.
WebKitWebContext* new_page_context(const PageSite* site);

// How a view's pages are drawn. A see-through view, one whose window has an
// alpha channel and a clear background, is composited by WebKit; every
// other view is drawn without (see web_views.cpp).
enum class ViewDrawing { plain, see_through };

// A web view in `context` whose pages get the bridge, handing calls from the
// window `label` to `site` (which must outlive the view), and that hands its
// pages pasted pictures (pasted_pictures.h). It starts a web process of its
// own.
WebKitWebView* new_bridged_view(WebKitWebContext* context, std::string label, const PageSite* site,
                                ViewDrawing drawing = ViewDrawing::plain);

// The same in the web process and context of `beside`, another view made
// here: the views share one process, each with its own bridge. A crash of
// that process ends every view in it, and a view that reloads afterwards
// gets a process of its own; a new view beside the reloaded one shares
// again.
WebKitWebView* new_bridged_view(WebKitWebView* beside, std::string label, const PageSite* site,
                                ViewDrawing drawing = ViewDrawing::plain);

// Refuses every navigation the site does not let the view show, every new
// window, and every response the view cannot show (downloads, dropped files).
void guard_navigation(WebKitWebView* view, const PageSite* site);

}  // namespace brindlet
