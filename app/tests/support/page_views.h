// Real WebKit views of the program's pages, each in a shown window of its
// own, under the private X session: the views the shell's desktop body
// makes, with the bridge serving calls through `handler`.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/page_site.h"
#include "platform/linux/web_views.h"
#include "support/web_test.h"
#include "support/x_session.h"

namespace brindlet::testing {

class PageViews {
 public:
  // `handler` must outlive the views; it may be changed between calls.
  explicit PageViews(const CommandHandler* handler) : site_(page_site(handler)) { renew(); }
  ~PageViews() { close_all(); }
  PageViews(const PageViews&) = delete;
  PageViews& operator=(const PageViews&) = delete;

  // For a suite's SetUpTestSuite.
  static void start_session() {
    XSession::start();
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }

  // A shown window whose view loads `uri`, waited for unless `wait` is
  // false; with `beside`, the view runs in that view's web process.
  WebKitWebView* open(const std::string& label, bool guarded, const std::string& uri, WebKitWebView* beside = nullptr,
                      bool wait = true) {
    WebKitWebView* view = beside ? new_bridged_view(beside, label, &site_) : new_bridged_view(context_, label, &site_);
    if (guarded) guard_navigation(view, &site_);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    windows_.push_back(window);
    webkit_web_view_load_uri(view, uri.c_str());
    if (wait) {
      EXPECT_TRUE(wait_loaded(view));
    }
    return view;
  }

  // The window of the view opened last.
  GtkWidget* last_window() const { return windows_.empty() ? nullptr : windows_.back(); }

  // Closes every window; the next views run in a context, and so in
  // processes, of their own.
  void renew() {
    close_all();
    context_ = new_page_context(&site_);
  }

  const PageSite& site() const { return site_; }

 private:
  void close_all() {
    for (GtkWidget* w : windows_) gtk_widget_destroy(w);
    windows_.clear();
    if (context_) g_object_unref(context_);
    context_ = nullptr;
    pump_for(50);
  }

  PageSite site_;
  WebKitWebContext* context_ = nullptr;
  std::vector<GtkWidget*> windows_;
};

}  // namespace brindlet::testing
