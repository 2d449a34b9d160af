/*
 * Serves the program's pages to WebKit under their own URI scheme and carries traffic both ways
 * between pages and program. A page's call enters through the script message handler, goes to the
 * command handler with a `respond` closure, and comes back to the main thread as the message's
 * reply. Events go the other way: `post` queues them, and one idle source evaluates them as
 * scripts in the attached views. Only the event queue and its source id are guarded by the lock;
 * the table of views is not, so attaching, delivering and destroying belong on the main thread.
 */
#include "desktop/gtk/web_pages.h"

#include <libsoup/soup.h>

#include <array>
#include <cstdint>
#include <memory>

#include "desktop/gtk/pasted_pictures.h"
#include "shell/assets.h"
#include "shell/page_bridge.h"

namespace brindlet {

namespace {

// `kChannel` spells this name out again as `handlers.brindlet`, and the signal connected for a
// view uses it as its detail. All three must agree, or the page finds no channel and its calls go
// nowhere.
constexpr std::string_view kHandlerName = "brindlet";

// The bridge script's way to the program: the message handler registered as
// kHandlerName, whose reply carries the answer.
constexpr std::string_view kChannel =
    "(() => { const handlers = window.webkit && window.webkit.messageHandlers;"
    " const handler = handlers && handlers.brindlet;"
    " return handler && ((text) => handler.postMessage(text)); })()";

// Answers one request for the page scheme. A foreign URI and an asset that cannot be served both
// end as a "not found" error on the request, so the page sees a failed load and never a response
// with an error status.
void serve_page_request(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto fail_with = [&](const std::string& text) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  };
  if (!uri || !is_own_page_uri(uri)) return fail_with(std::string("asset not found: ") + (uri ? uri : ""));
  auto served = serve_asset(path ? path : "");
  if (!served) return fail_with(served.error());

  // `g_bytes_new` copies the asset: WebKit may go on reading the stream after this function has
  // returned and `served` is gone.
  auto* bytes = g_bytes_new(served->bytes.data(), served->bytes.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(served->bytes.size()));
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The policy comes with the asset, so it can differ from one asset to another.
  soup_message_headers_append(headers, "Content-Security-Policy", served->policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// One call's reply, answered at most once, on the main thread.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::uint64_t id;

  // Takes its own references, because the answer may come long after the signal handler that
  // received the reply has returned.
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c, std::uint64_t call_id)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))), id(call_id) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  // The last holder may be a task thread: the objects are let go on the main thread.
  ~PendingReply() {
    // True on the thread that currently holds the default main context, which is the main thread
    // while its loop runs. On other threads the release is queued instead.
    if (g_main_context_is_owner(g_main_context_default())) {
      release(reply, context);
      return;
    }
    // The idle callback gets the two raw pointers and not `this`, which no longer exists by the
    // time it runs.
    auto* parts = new std::pair<WebKitScriptMessageReply*, JSCContext*>(reply, context);
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto* p = static_cast<std::pair<WebKitScriptMessageReply*, JSCContext*>*>(data);
          release(p->first, p->second);
          delete p;
          return G_SOURCE_REMOVE;
        },
        parts);
  }
  static void release(WebKitScriptMessageReply* r, JSCContext* c) {
    webkit_script_message_reply_unref(r);
    g_object_unref(c);
  }

  // Must run on the main thread, since it creates a value in the page's own JavaScript context. A
  // body that does not parse still settles the call, as an error, so the page is not left waiting.
  void answer(const CommandAnswer& answer) {
    std::string text = page_answer(id, answer);
    JSCValue* value = jsc_value_new_from_json(context, text.c_str());
    // Only a JSON answer's body can make the text unreadable.
    if (!value || jsc_context_get_exception(context)) {
      // The context is shared with the page's other calls; an exception left in it would make the
      // next good answer look unreadable.
      jsc_context_clear_exception(context);
      webkit_script_message_reply_return_error_message(reply, "the answer is not JSON");
    } else {
      webkit_script_message_reply_return_value(reply, value);
    }
    if (value) g_object_unref(value);
  }
};

// Runs on the main thread whatever thread asks; the reply is released there too.
void answer_on_main(std::shared_ptr<PendingReply> pending, CommandAnswer answer) {
  // Invoking on the default context runs the job at once when the caller already holds it, and
  // queues it otherwise. The destroy notify deletes the job after it has run, dropping its share
  // of the reply.
  struct Job {
    std::shared_ptr<PendingReply> pending;
    CommandAnswer answer;
  };
  auto* job = new Job{std::move(pending), std::move(answer)};
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        job->pending->answer(job->answer);
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<Job*>(data); });
}

// Lives as long as its view, which owns it as object data. `handler` is borrowed, so it must
// outlive the view.
struct ViewBridge {
  WebKitWebView* view;
  std::string label;
  const CommandHandler* handler;
};

std::string js_string_text(JSCValue* value) {
  char* text = jsc_value_to_string(value);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// Returning TRUE on each path tells WebKit that the reply is taken care of, including when the
// answer comes later.
gboolean on_page_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                         gpointer data) {
  auto* bridge = static_cast<ViewBridge*>(data);
  // The handler is there in every document of the view; only our HTML pages may use it.
  const char* shown = webkit_web_view_get_uri(bridge->view);
  if (!shown || !is_bridged_page(shown) || !jsc_value_is_string(message)) {
    webkit_script_message_reply_return_error_message(reply, std::string(kPageRefusedText).c_str());
    return TRUE;
  }
  // A message that cannot be read yields no call id, so its error goes back as plain text and not
  // through `page_answer`.
  auto read = read_page_call(js_string_text(message));
  if (!read) {
    webkit_script_message_reply_return_error_message(reply, read.error().c_str());
    return TRUE;
  }
  CommandCall call = std::move(read->call);
  // The label comes from the view that sent the message, so a page cannot speak for another
  // window.
  call.window = bridge->label;
  // Shared because `std::function` needs a copyable closure, and because the refusal below uses
  // the same reply.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message), read->id);
  call.respond = [pending](CommandAnswer answer) { answer_on_main(pending, std::move(answer)); };
  // Copied now, since `call` is moved away before the name may be needed for the error text.
  std::string name_text = call.name;
  // False means that no command has this name. The handler must not have used `respond` in that
  // case, or the call would be answered twice.
  if (!(*bridge->handler)(std::move(call))) pending->answer(CommandAnswer::error(command_not_found_text(name_text)));
  return TRUE;
}

// TRUE means the decision was made here. Navigations stay within the program's own pages and new
// windows are refused outright.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && is_own_page_uri(uri)) {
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
      // A type WebKit cannot show is dropped here even when it comes from our own pages.
      if (uri && is_own_page_uri(uri) && webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
  }
  // Kinds of decision not listed above are left to WebKit's default.
  return FALSE;
}

}  // namespace

// The scheme must be registered before a view of this context loads a page. Marking it secure
// gives the pages a secure context, and marking it CORS-enabled lets requests to it follow the
// CORS rules. The caller owns the result.
WebKitWebContext* new_page_context() {
  WebKitWebContext* context = webkit_web_context_new();
  std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_page_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  return context;
}

namespace {

// With `beside`, the view runs in that view's web process, and so in its context.
WebKitWebView* make_bridged_view(WebKitWebContext* context, WebKitWebView* beside, std::string label,
                                 const CommandHandler* handler) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // Only documents of our origin get the script, and it defines the bridge
  // in HTML documents alone; the message handler checks the page again.
  std::string own_pages = std::string(kPageOrigin) + "/*";
  const char* allow[] = {own_pages.c_str(), nullptr};
  // Injected at document start so that the bridge exists before the page's own scripts run, and
  // into the top frame alone, so embedded frames get none.
  WebKitUserScript* script =
      webkit_user_script_new(page_bridge_script(kChannel).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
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
  // The pages are plain documents and draw the same without it.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // The settings are the view's from the start: changing this policy on a
  // view made beside another crashes their shared web process once the view
  // draws. A manager of its own too, which webkit_web_view_new_with_related_view
  // would not give, so that each view's calls stay its own.
  auto* view = WEBKIT_WEB_VIEW(beside ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", beside, "settings",
                                                     settings, "user-content-manager", manager, nullptr)
                                      : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                                     "user-content-manager", manager, nullptr));
  // The view holds its own references to the settings and the manager by now.
  g_object_unref(settings);
  g_object_unref(manager);

  auto* bridge = new ViewBridge{view, std::move(label), handler};
  // Ties the bridge's life to the view's, which keeps the pointer given to the signal handler
  // below valid.
  g_object_set_data_full(G_OBJECT(view), "brindlet-bridge", bridge,
                         [](gpointer data) { delete static_cast<ViewBridge*>(data); });
  // The manager belongs to this view alone, so its messages come from this view.
  std::string signal = "script-message-with-reply-received::" + std::string(kHandlerName);
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_page_message), bridge);
  pass_pasted_pictures(view);
  // The view is a new widget with a floating reference, which the container it is put into takes
  // over.
  return view;
}

}  // namespace

WebKitWebView* new_bridged_view(WebKitWebContext* context, std::string label, const CommandHandler* handler) {
  return make_bridged_view(context, nullptr, std::move(label), handler);
}

WebKitWebView* new_bridged_view(WebKitWebView* beside, std::string label, const CommandHandler* handler) {
  return make_bridged_view(nullptr, beside, std::move(label), handler);
}

// Connected separately: a view from `new_bridged_view` has no navigation limits until this is
// called on it.
void guard_navigation(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

// The map handlers and the idle source both carry `this`, so they must go before it does. The
// attached views must still be alive here; events still queued are dropped.
PageEvents::~PageEvents() {
  for (auto& [label, attached] : views_) g_signal_handler_disconnect(attached.view, attached.on_map);
  LockGuard guard(lock_);
  if (source_) g_source_remove(source_);
  source_ = 0;
}

// Attaching under a label already in use replaces the old view, and a null `view` only detaches.
// The old view is touched to disconnect its handler, so detach it before it is destroyed. A status
// held for it is lost.
void PageEvents::attach(std::string_view label, WebKitWebView* view) {
  if (auto it = views_.find(label); it != views_.end()) {
    g_signal_handler_disconnect(it->second.view, it->second.on_map);
    views_.erase(it);
  }
  if (!view) return;
  const gulong on_map = g_signal_connect(view, "map", G_CALLBACK(&PageEvents::on_view_mapped), this);
  views_[std::string(label)] = Attached{view, on_map, {}};
}

void PageEvents::on_view_mapped(GtkWidget* view, gpointer self) {
  for (auto& [label, attached] : static_cast<PageEvents*>(self)->views_) {
    if (GTK_WIDGET(attached.view) != view || attached.held.empty()) continue;
    // Emptied as it is taken, so mapping the view again without a newer status replays nothing.
    const std::string script = std::exchange(attached.held, {});
    webkit_web_view_evaluate_javascript(attached.view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }
}

// An empty `window` addresses all attached views. A known label without an attached view is still
// a success, but the event then reaches nobody.
Result<void> PageEvents::post(std::string_view window, std::string_view name, std::string payload) {
  constexpr std::array<std::string_view, 3> labels{kMainWindow, kPriceWindow, kOverlayWindow};
  bool known = window.empty();
  for (auto label : labels) known = known || label == window;
  if (!known) return fail("no window " + std::string(window));
  LockGuard guard(lock_);
  queue_.push_back({std::string(window), std::string(name), std::move(payload)});
  // One source serves the whole queue: three posts before the loop turns leave three events and a
  // single idle callback, which delivers them in order.
  if (!source_) source_ = g_idle_add(&PageEvents::deliver_queued, this);
  return {};
}

gboolean PageEvents::deliver_queued(gpointer self) {
  static_cast<PageEvents*>(self)->deliver();
  return G_SOURCE_REMOVE;
}

void PageEvents::deliver() {
  std::deque<Pending> ready;
  {
    LockGuard guard(lock_);
    ready.swap(queue_);
    // Cleared under the same lock as the swap. Otherwise a post in between would see a source
    // still pending, add none, and leave its event stranded in the queue.
    source_ = 0;
  }
  // The lock is free again here, so other threads can post while scripts are handed over; their
  // events wait for the next idle callback.
  for (const auto& event : ready) {
    std::string script = page_event_script(event.name, event.payload);
    for (auto& [label, attached] : views_) {
      if (!event.window.empty() && event.window != label) continue;
      // An unmapped view keeps only its latest status: after three of them while hidden, the third
      // alone runs when the view is mapped. Other events go to hidden views at once, so a held
      // status can arrive after events that were posted later.
      if (event.name == "status" && !gtk_widget_get_mapped(GTK_WIDGET(attached.view))) {
        attached.held = script;
        continue;
      }
      webkit_web_view_evaluate_javascript(attached.view, script.c_str(), static_cast<gssize>(script.size()),
                                          nullptr, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

}  // namespace brindlet
