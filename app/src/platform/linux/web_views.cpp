#include "platform/linux/web_views.h"

#include <libsoup/soup.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/linux/pasted_pictures.h"

namespace brindlet {

namespace {

constexpr std::string_view kHandlerName = "brindlet";

// The bridge script's way to the program: the message handler registered as
// kHandlerName, whose reply carries the answer.
constexpr std::string_view kChannel =
    "(() => { const handlers = window.webkit && window.webkit.messageHandlers;"
    " const handler = handlers && handlers.brindlet;"
    " return handler && ((text) => handler.postMessage(text)); })()";

void serve_page_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* site = static_cast<const PageSite*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto fail_with = [&](const std::string& text) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  };
  auto served = site->serve(uri ? uri : "", path ? path : "");
  if (!served) return fail_with(served.error());

  auto* bytes = g_bytes_new(served->bytes.data(), served->bytes.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(served->bytes.size()));
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", served->policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// One call's reply, answered at most once, on the main thread.
class PendingReply : public PageReply, public std::enable_shared_from_this<PendingReply> {
 public:
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply_(webkit_script_message_reply_ref(r)), context_(JSC_CONTEXT(g_object_ref(c))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  // The last holder may be a task thread: the objects are let go on the main thread.
  ~PendingReply() override {
    if (g_main_context_is_owner(g_main_context_default())) {
      release(reply_, context_);
      return;
    }
    auto* parts = new std::pair<WebKitScriptMessageReply*, JSCContext*>(reply_, context_);
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto* p = static_cast<std::pair<WebKitScriptMessageReply*, JSCContext*>*>(data);
          release(p->first, p->second);
          delete p;
          return G_SOURCE_REMOVE;
        },
        parts);
  }

  void answer(std::string json_text) override {
    on_main([json_text = std::move(json_text)](PendingReply& self) {
      JSCValue* value = jsc_value_new_from_json(self.context_, json_text.c_str());
      // Only a JSON answer's body can make the text unreadable.
      if (!value || jsc_context_get_exception(self.context_)) {
        jsc_context_clear_exception(self.context_);
        webkit_script_message_reply_return_error_message(self.reply_, "the answer is not JSON");
      } else {
        webkit_script_message_reply_return_value(self.reply_, value);
      }
      if (value) g_object_unref(value);
    });
  }

  void refuse(std::string text) override {
    on_main([text = std::move(text)](PendingReply& self) {
      webkit_script_message_reply_return_error_message(self.reply_, text.c_str());
    });
  }

 private:
  static void release(WebKitScriptMessageReply* r, JSCContext* c) {
    webkit_script_message_reply_unref(r);
    g_object_unref(c);
  }

  // Runs on the main thread whatever thread asks, at most once; the reply
  // is released there too.
  void on_main(std::function<void(PendingReply&)> work) {
    if (answered_.exchange(true)) return;
    struct Job {
      std::shared_ptr<PendingReply> pending;
      std::function<void(PendingReply&)> work;
    };
    auto* job = new Job{shared_from_this(), std::move(work)};
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* job = static_cast<Job*>(data);
          job->work(*job->pending);
          return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<Job*>(data); });
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

struct ViewBridge {
  WebKitWebView* view;
  std::string label;
  const PageSite* site;
};

std::string js_string_text(JSCValue* value) {
  char* text = jsc_value_to_string(value);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

gboolean on_page_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* bridge = static_cast<ViewBridge*>(data);
  // The handler is there in every document of the view; the site tells
  // which of them may use it.
  const char* shown = webkit_web_view_get_uri(bridge->view);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  std::optional<std::string> text;
  if (jsc_value_is_string(message)) text = js_string_text(message);
  bridge->site->on_call(bridge->label, shown ? shown : "", text ? std::optional<std::string_view>(*text) : std::nullopt,
                        pending);
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  const auto* site = static_cast<const PageSite*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && site->may_show(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      const char* uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
      if (uri && site->may_show(uri) && webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

WebKitWebContext* new_page_context(const PageSite* site) {
  WebKitWebContext* context = webkit_web_context_new();
  const std::string& scheme = site->scheme;
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_page_request, const_cast<PageSite*>(site),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  return context;
}

namespace {

// With `beside`, the view runs in that view's web process, and so in its context.
WebKitWebView* make_bridged_view(WebKitWebContext* context, WebKitWebView* beside, std::string label,
                                 const PageSite* site, ViewDrawing drawing) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // Only documents of our origin get the script, and it defines the bridge
  // in HTML documents alone; the message handler checks the page again.
  std::string own_pages = site->origin + "/*";
  const char* allow[] = {own_pages.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(site->bridge_script(kChannel).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, std::string(kHandlerName).c_str(),
                                                                         nullptr);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  // No accelerated compositing: with it, WebKit composites each page on the
  // GPU (which the game wants whole) or, without a GPU, in software, which
  // kept the main page's web process at a whole core while nothing changed.
  // The pages are plain documents and draw the same without it, on a
  // background of their own. Not on a clear one: drawn without compositing,
  // WebKit lays each frame over what the last one left, so the see-through
  // overlay showed every number it had shown at once, and each fade's frames
  // stacked up. A see-through view (the overlay, the price check) is
  // composited.
  webkit_settings_set_hardware_acceleration_policy(settings, drawing == ViewDrawing::see_through
                                                                 ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                                 : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // The settings are the view's from the start: changing this policy on a
  // view made beside another crashes their shared web process once the view
  // draws. A manager of its own too, which webkit_web_view_new_with_related_view
  // would not give, so that each view's calls stay its own.
  auto* view = WEBKIT_WEB_VIEW(beside ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", beside, "settings", settings,
                                                     "user-content-manager", manager, nullptr)
                                      : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                                     "user-content-manager", manager, nullptr));
  g_object_unref(settings);
  g_object_unref(manager);

  auto* bridge = new ViewBridge{view, std::move(label), site};
  g_object_set_data_full(G_OBJECT(view), "brindlet-bridge", bridge,
                         [](gpointer data) { delete static_cast<ViewBridge*>(data); });
  // The manager belongs to this view alone, so its messages come from this view.
  std::string signal = "script-message-with-reply-received::" + std::string(kHandlerName);
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_page_message), bridge);
  pass_pasted_pictures(view, site);
  return view;
}

}  // namespace

WebKitWebView* new_bridged_view(WebKitWebContext* context, std::string label, const PageSite* site,
                                ViewDrawing drawing) {
  return make_bridged_view(context, nullptr, std::move(label), site, drawing);
}

WebKitWebView* new_bridged_view(WebKitWebView* beside, std::string label, const PageSite* site, ViewDrawing drawing) {
  return make_bridged_view(nullptr, beside, std::move(label), site, drawing);
}

void guard_navigation(WebKitWebView* view, const PageSite* site) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), const_cast<PageSite*>(site));
}

}  // namespace brindlet
