/*
 * Serves the program's own pages to WebKit under a private URI scheme and gives them a two-way
 * bridge to the program. A page's invoke call arrives as a script message, becomes a CommandCall
 * for the command handler, and its answer travels back through a shared PendingReply, which moves
 * to the main thread if need be. Events go the other way: PageEvents queues them under a lock, and
 * one idle callback runs them as script in the attached views. Page loading, messages and
 * navigation share one origin test. A context from new_page_context has to exist before a view is
 * made in it, and a view gets its navigation rules from a separate call.
 */
#include "platform/linux/web_pages.h"

#include <libsoup/soup.h>

#include <array>
#include <memory>

#include "shell/assets.h"

namespace brindlet {

namespace {

// Has to match the messageHandlers.brindlet lookup in the script below. With a different name the
// script finds no channel and returns early, so the page gets no bridge object at all.
constexpr std::string_view kHandlerName = "brindlet";

// Defines the bridge object before any page script runs.
constexpr std::string_view kBridgeScript = R"JS((() => {
  'use strict';
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.brindlet;
  if (!channel) return;
  const listeners = new Map();
  let next = 1;
  // Bytes travel as Base64 both ways; answers come wrapped as {json} or {bytes}.
  const toBase64 = (buffer) => {
    const bytes = new Uint8Array(buffer);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  };
  const fromBase64 = (text) => {
    const chars = atob(text);
    const bytes = new Uint8Array(chars.length);
    for (let i = 0; i < chars.length; i++) bytes[i] = chars.charCodeAt(i);
    return bytes.buffer;
  };
  const invoke = (name, args) => {
    const raw = args instanceof ArrayBuffer ? args : ArrayBuffer.isView(args) ? args.buffer.slice(args.byteOffset, args.byteOffset + args.byteLength) : null;
    const message = raw ? { name: String(name), bytes: toBase64(raw) } : { name: String(name), args: args === undefined ? {} : args };
    return channel.postMessage(message).then(
      (answer) => ('bytes' in answer ? fromBase64(answer.bytes) : answer.json),
      (e) => { throw e instanceof Error ? e.message : e; });
  };
  const listen = async (name, handler) => {
    const id = next++;
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(id, handler);
    return () => { const set = listeners.get(name); if (set) set.delete(id); };
  };
  const deliver = (name, payload) => {
    const set = listeners.get(name);
    if (!set) return;
    for (const handler of [...set.values()]) {
      try { handler({ event: name, payload }); } catch (e) { console.error(e); }
    }
  };
  Object.defineProperty(window, '__BRINDLET__', { value: Object.freeze({ core: Object.freeze({ invoke }), event: Object.freeze({ listen }) }) });
  Object.defineProperty(window, '__BRINDLET_DELIVER__', { value: deliver });
})();)JS";

// Answers one load of the page scheme with an asset, or with a not-found error carrying the
// reason. Each path finishes the request exactly once.
void serve_page_request(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // finish_error doesn't take over the GError, so it is freed here.
  auto fail_with = [&](const std::string& text) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  };
  if (!uri || !is_own_page_uri(uri)) return fail_with(std::string("asset not found: ") + (uri ? uri : ""));
  auto served = serve_asset(path ? path : "");
  if (!served) return fail_with(served.error());

  // g_bytes_new copies the asset, so the stream can still be read after `served` is gone.
  auto* bytes = g_bytes_new(served->bytes.data(), served->bytes.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(served->bytes.size()));
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", served->policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // WebKit may read the body after this function returns; it holds its own references by now, and
  // these calls drop just the local ones.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// One call's reply, answered at most once, on the main thread.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  // Both objects are borrowed from the signal that delivers the message, so a reference is taken
  // on each to let the answer come after that handler has returned.
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  // The last holder may be a task thread: the objects are let go on the main thread.
  ~PendingReply() {
    if (g_main_context_is_owner(g_main_context_default())) {
      release(reply, context);
      return;
    }
    // The idle callback runs after this object is destroyed, so it gets the two pointers by value
    // and not `this`.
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

  // Has to run on the main thread. It wraps a body as {"json":...} or {"bytes":...}, which the
  // bridge script unwraps by looking for the `bytes` key; an error rejects the page's promise
  // instead.
  void answer(const CommandAnswer& answer) {
    switch (answer.kind) {
      case CommandAnswer::Kind::error:
        webkit_script_message_reply_return_error_message(reply, answer.body.c_str());
        return;
      case CommandAnswer::Kind::bytes: {
        gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(answer.body.data()), answer.body.size());
        // Base64 text holds no quotes or backslashes, so it needs no escaping here: the body Hi
        // becomes {"bytes":"SGk="}.
        std::string wrapped = "{\"bytes\":\"" + std::string(encoded) + "\"}";
        g_free(encoded);
        JSCValue* value = jsc_value_new_from_json(context, wrapped.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
        return;
      }
      case CommandAnswer::Kind::json: {
        // The body is pasted in as it stands, so it must itself be JSON: 42 gives {"json":42},
        // while an empty body gives {"json":} and ends in the error below.
        std::string wrapped = "{\"json\":" + answer.body + "}";
        JSCValue* value = jsc_value_new_from_json(context, wrapped.c_str());
        if (!value || jsc_context_get_exception(context)) {
          // The context outlives this call, and an exception left in it would make the check above
          // fail for a later, valid answer.
          jsc_context_clear_exception(context);
          webkit_script_message_reply_return_error_message(reply, "the answer is not JSON");
        } else {
          webkit_script_message_reply_return_value(reply, value);
        }
        if (value) g_object_unref(value);
        return;
      }
    }
  }
};

// Runs on the main thread whatever thread asks; the reply is released there too.
void answer_on_main(std::shared_ptr<PendingReply> pending, CommandAnswer answer) {
  struct Job {
    std::shared_ptr<PendingReply> pending;
    CommandAnswer answer;
  };
  auto* job = new Job{std::move(pending), std::move(answer)};
  // On the thread that owns the main context the job runs before this call returns; from another
  // thread it is queued there. The last argument deletes the job after it has run, which drops its
  // share of the reply on the main thread.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        job->pending->answer(job->answer);
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<Job*>(data); });
}

// What the message handler needs to know about its view. The view owns this object; `handler` is
// merely pointed to and has to outlive the view.
struct ViewBridge {
  WebKitWebView* view;
  std::string label;
  const CommandHandler* handler;
};

// Converts as JavaScript's String() does, so a missing property reads as "undefined" and the
// number 5 as "5". A failed conversion gives an empty string.
std::string js_string_text(JSCValue* value) {
  char* text = jsc_value_to_string(value);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// Turns one page message into a CommandCall. Returning TRUE tells WebKit that the reply is taken
// care of, now or later.
gboolean on_page_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                         gpointer data) {
  auto* bridge = static_cast<ViewBridge*>(data);
  const char* shown = webkit_web_view_get_uri(bridge->view);
  // The message handler can be reached from whatever document the view shows, not just those that
  // got the bridge script, so the shown page's origin is tested for each call.
  if (!shown || !is_own_page_uri(shown) || !jsc_value_is_object(message)) {
    webkit_script_message_reply_return_error_message(reply, "This page can't call Brindlet.");
    return TRUE;
  }
  CommandCall call;
  call.window = bridge->label;
  JSCValue* name = jsc_value_object_get_property(message, "name");
  call.name = js_string_text(name);
  g_object_unref(name);

  if (jsc_value_object_has_property(message, "bytes")) {
    JSCValue* bytes = jsc_value_object_get_property(message, "bytes");
    std::string encoded = js_string_text(bytes);
    g_object_unref(bytes);
    gsize size = 0;
    guchar* decoded = g_base64_decode(encoded.c_str(), &size);
    // Built with the explicit size because decoded bytes may contain zeros, which would cut a C
    // string short.
    call.raw_body = std::string(reinterpret_cast<const char*>(decoded), size);
    g_free(decoded);
  } else {
    JSCValue* args = jsc_value_object_get_property(message, "args");
    char* json = jsc_value_is_undefined(args) ? nullptr : jsc_value_to_json(args, 0);
    if (json) {
      auto parsed = read_json_value(json);
      // Arguments that aren't a JSON object, such as a bare number, are dropped without an error,
      // and call.args keeps its initial value.
      if (parsed && parsed->is_object()) call.args = std::move(*parsed);
      g_free(json);
    }
    g_object_unref(args);
  }

  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  // The closure shares ownership of the reply, so a handler may keep it and respond later from
  // another thread.
  call.respond = [pending](CommandAnswer answer) { answer_on_main(pending, std::move(answer)); };
  // The name is copied first because `call` is moved into the handler. A handler returning false
  // means the command is unknown and must not have responded, since the answer is then given here.
  std::string name_text = call.name;
  if (!(*bridge->handler)(std::move(call))) pending->answer(CommandAnswer::error(command_not_found_text(name_text)));
  return TRUE;
}

// Keeps a guarded view on the program's own pages. TRUE means the decision was made here; FALSE at
// the end leaves other kinds to WebKit.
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
    // Refused whatever the target, our own pages included.
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      const char* uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
      if (uri && is_own_page_uri(uri) && webkit_response_policy_decision_is_mime_type_supported(response)) {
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

// The origin must be followed by nothing or by a slash. With the origin cut off, "" and "/a" pass,
// while "x/a" fails: there the host is a longer name that merely begins like ours.
bool is_own_page_uri(std::string_view uri) {
  if (!uri.starts_with(kPageOrigin)) return false;
  std::string_view rest = uri.substr(kPageOrigin.size());
  return rest.empty() || rest.front() == '/';
}

// Takes the page without a leading slash: "a.html" gives the origin plus "/a.html".
std::string page_uri(std::string_view page) { return std::string(kPageOrigin) + "/" + std::string(page); }

// The scheme is registered before the context is returned, so a view made in it can load pages at
// once.
WebKitWebContext* new_page_context() {
  WebKitWebContext* context = webkit_web_context_new();
  std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_page_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  return context;
}

// The script and message handler are set up on the manager before the view exists, so the first
// page loaded already finds the bridge.
WebKitWebView* new_bridged_view(WebKitWebContext* context, std::string label, const CommandHandler* handler) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // Only pages of our origin get the bridge object.
  std::string own_pages = std::string(kPageOrigin) + "/*";
  const char* allow[] = {own_pages.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(std::string(kBridgeScript).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, std::string(kHandlerName).c_str(),
                                                                         nullptr);
  // Both properties can be set only at construction, hence g_object_new.
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, nullptr));
  g_object_unref(manager);

  auto* bridge = new ViewBridge{view, std::move(label), handler};
  // Ties the bridge's lifetime to the view, so the raw pointer given to the signal below needs no
  // other owner.
  g_object_set_data_full(G_OBJECT(view), "brindlet-bridge", bridge,
                         [](gpointer data) { delete static_cast<ViewBridge*>(data); });
  // The manager belongs to this view alone, so its messages come from this view.
  std::string signal = "script-message-with-reply-received::" + std::string(kHandlerName);
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_page_message), bridge);

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  return view;
}

// Affects just the decisions asked for after the call, so it belongs before the view's first load.
void guard_navigation(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

// Removes a pending idle callback, which would otherwise run with a pointer to a destroyed object.
PageEvents::~PageEvents() {
  LockGuard guard(lock_);
  if (source_) g_source_remove(source_);
  source_ = 0;
}

// A null view detaches the label; an unknown label is then ignored. Views are kept as plain
// pointers, so detach one before it is destroyed. views_ isn't covered by lock_: call this on the
// main thread, where deliver reads it.
void PageEvents::attach(std::string_view label, WebKitWebView* view) {
  if (view) {
    views_[std::string(label)] = view;
  } else if (auto it = views_.find(label); it != views_.end()) {
    views_.erase(it);
  }
}

// Queues an event for one window, or for every attached view if `window` is empty. An unknown
// window fails and queues nothing; a known one without a view succeeds, but its event is dropped
// on delivery. The payload must be JSON text, as the page parses it.
Result<void> PageEvents::post(std::string_view window, std::string_view name, std::string payload) {
  constexpr std::array<std::string_view, 3> labels{kMainWindow, kPriceWindow, kOverlayWindow};
  bool known = window.empty();
  for (auto label : labels) known = known || label == window;
  if (!known) return fail("no window " + std::string(window));
  LockGuard guard(lock_);
  queue_.push_back({std::string(window), std::string(name), std::move(payload)});
  // One idle callback serves the whole queue: three posts before the main loop is idle lead to a
  // single delivery, in posting order.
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
    // The queue is emptied and source_ reset under one lock, so a later post schedules a new
    // callback. The lock is let go before any script is sent, so posting threads don't wait for
    // that.
    LockGuard guard(lock_);
    ready.swap(queue_);
    source_ = 0;
  }
  for (const auto& event : ready) {
    // Name and payload go in as JSON strings, so no text can become code.
    std::string script = "window.__BRINDLET_DELIVER__ && window.__BRINDLET_DELIVER__(";
    // The event tick with payload {"n":1} ends up as the arguments "tick",
    // JSON.parse("{\"n\":1}").
    append_json_string(script, event.name);
    script += ", JSON.parse(";
    append_json_string(script, event.payload);
    script += "));";
    for (const auto& [label, view] : views_) {
      if (!event.window.empty() && event.window != label) continue;
      // No callback is passed, so a script that fails in one page goes unreported and doesn't hold
      // up the other views.
      webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    }
  }
}

}  // namespace brindlet
