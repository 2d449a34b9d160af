// Helpers for tests that drive GTK windows and WebKit pages from the test's
// own thread by running the main loop until something happens.
#pragma once

#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "support/long_wait.h"

namespace brindlet::testing {

// Iterates the default main context until `done` holds or `ms` pass;
// answers `done()` at the end.
bool pump_until(const std::function<bool()>& done, int ms = kLongWait);

// Runs the main loop for `ms`.
void pump_for(int ms);

// Starts a program (the first argument, looked for on PATH) with this
// process's environment and runs the main loop until it ends, at most kLongWait;
// answers its exit code, or -1 when it could not start, -2 when it did not
// end in time, -3 when it did not exit.
int run_and_pump(const std::vector<std::string>& args);

// Waits until the view has finished loading its page.
bool wait_loaded(WebKitWebView* view, int ms = kLongWait);

struct JsResult {
  bool ok = false;
  std::string value;  // the result as JSON text, or the error's message
};

// This process's web processes that are running, by pid.
std::vector<int> web_processes();

// Writes what the window shows, as a PNG, to `name` in the folder the
// program is built in (where the build's screenshots are looked at);
// answers whether a picture was written.
bool photograph(GtkWindow* window, const std::string& name);

// Runs `body` as the body of an async function in the page and waits for
// what it returns (awaited).
JsResult run_js(WebKitWebView* view, const std::string& body, int ms = kLongWait);

// What `body` returns, read as JSON; a JSON null when the script failed or
// returned nothing JSON can hold.
nlohmann::json page_value(WebKitWebView* view, const std::string& body);

// Runs the main loop until `body` returns true in the page, at most `ms`.
bool page_until(WebKitWebView* view, const std::string& body, int ms = kLongWait);

}  // namespace brindlet::testing
