/*
 * Keeps the GLib main loop turning on the test's thread while it waits for a child process, a page
 * or a script. pump_until is the base of these waits: it alternates between a condition and the
 * loop, through which WebKit delivers its callbacks, so a plain sleep would hold them up. Scripts
 * go through run_js, whose answer comes back as JSON text for page_value and page_until to read.
 */
#include "support/web_test.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

extern char** environ;

namespace brindlet::testing {

// Answers the exit code, or -1 when the program could not be spawned, -2 when it was killed after
// kLongWait and -3 when a signal ended it. args must hold at least the program's name.
int run_and_pump(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  bool ended = pump_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, kLongWait);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -2;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

// Stops at the first true and does not ask again, which run_and_pump needs: its condition reaps
// the child, and a second waitpid would fail. The 2 ms sleep comes only when the loop had nothing
// to dispatch.
bool pump_until(const std::function<bool()>& done, int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return done();
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void pump_for(int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The extra second lets the condition end the wait rather than the limit.
  pump_until([&] { return std::chrono::steady_clock::now() > until; }, ms + 1000);
}

bool wait_loaded(WebKitWebView* view, int ms) {
  // A view that was given nothing to load is not loading either; its missing URI tells it apart.
  return pump_until([&] { return !webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view); }, ms);
}

bool photograph(GtkWindow* window, const std::string& name) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  if (!native) return false;
  pump_for(300);
  GdkPixbuf* shot =
      gdk_pixbuf_get_from_window(native, 0, 0, gdk_window_get_width(native), gdk_window_get_height(native));
  if (!shot) return false;
  const std::filesystem::path out = std::filesystem::path(BRINDLET_EXE).parent_path() / name;
  const bool saved = gdk_pixbuf_save(shot, out.c_str(), "png", nullptr, nullptr);
  g_object_unref(shot);
  std::error_code error;
  return saved && std::filesystem::file_size(out, error) > 1000;
}

std::vector<int> web_processes() {
  std::vector<int> out;
  std::error_code error;
  // The kernel lists children under the thread that created them, so each thread's list is read.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream children(task.path() / "children");
    int pid = 0;
    while (children >> pid) {
      // "pid (name) state ...": the name is cut to 15 characters.
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      // The name may itself hold parentheses, hence the last ")". In "42 (a) S 1" the state "S"
      // stands two characters after it; "Z" is an ended process not yet reaped.
      auto open = line.find('('), close = line.rfind(')');
      if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) continue;
      bool running = line[close + 2] != 'Z';
      if (running && line.compare(open + 1, close - open - 1, "WebKitWebProces") == 0) out.push_back(pid);
    }
  }
  return out;
}

JsResult run_js(WebKitWebView* view, const std::string& body, int ms) {
  struct State {
    bool done = false;
    JsResult result;
  };
  auto state = std::make_shared<State>();
  // The callback may come after run_js has timed out and returned. This second owner keeps the
  // State alive until the callback deletes it.
  auto* keep = new std::shared_ptr<State>(state);
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* holder = static_cast<std::shared_ptr<State>*>(data);
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        State& s = **holder;
        if (value) {
          char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
          s.result = {true, json ? json : "undefined"};
          g_free(json);
          g_object_unref(value);
        } else {
          s.result = {false, error ? error->message : "no result"};
          if (error) g_error_free(error);
        }
        s.done = true;
        delete holder;
      },
      keep);
  if (!pump_until([&] { return state->done; }, ms)) return {false, "timed out"};
  return state->result;
}

// A failed script gives null and text that is not JSON, such as "undefined", a discarded value;
// neither equals true in page_until.
nlohmann::json page_value(WebKitWebView* view, const std::string& body) {
  JsResult answer = run_js(view, body);
  return answer.ok ? nlohmann::json::parse(answer.value, nullptr, false) : nlohmann::json();
}

// The body runs anew on each try, so it must bear repeating. Only a JSON true ends the wait early,
// not 1 or the string "true".
bool page_until(WebKitWebView* view, const std::string& body, int ms) {
  return pump_until([&] { return page_value(view, body) == true; }, ms);
}

}  // namespace brindlet::testing
