// A desktop of plain data for tests of the desktop shell's logic: it keeps
// the windows' state, records every call that changes them as a line of
// text, and runs its loop on the test's thread until quit() (every task
// posted runs in order, idle ones after the others).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/web_desktop.h"

namespace brindlet::testing {

// Stands in for the windowing system by keeping a map of windows by label, which the shell's calls
// change and its questions read. Most changes to a known window also add a line to `calls`, so a
// test can check both the resulting state and the order of steps. Calls for an unknown label
// change nothing and leave no line. Work given to invoke() runs at once, while posted and idle
// work waits in two queues until run() drains them on the calling thread.
class RecordingWebDesktop : public WebDesktop {
 public:
  struct Window {
    WebWindowSpec spec;
    bool visible = false;
    bool view_shown = false;
    double zoom = 1.0;
    std::vector<PixelEdges> drawn;
    std::vector<PixelEdges> clickable;
  };

  // What the test sets.
  int monitor_scale = 1;  // of every monitor
  int scale = 1;          // of every window
  // What the shell did, one line a call, and what it made.
  std::vector<std::string> calls;
  // std::less<> lets find() take a string_view without building a string.
  std::map<std::string, Window, std::less<>> windows;
  std::optional<TraySpec> tray;
  // Borrowed from the caller of open_pages(), not owned.
  const PageSite* site = nullptr;
  WindowNews news;

  // The calls made since the last look, for a test that checks one step.
  std::vector<std::string> take_calls() { return std::exchange(calls, {}); }

  bool start(std::string_view) override { return true; }
  void open_pages(const PageSite* pages, WindowNews heard) override {
    site = pages;
    news = std::move(heard);
  }
  // Recorded calls and queued tasks stay, so a test can still read them after closing.
  void close() override {
    windows.clear();
    tray.reset();
  }

  void run() override {
    running_ = true;
    // Also ends once both queues are empty, so a test that never calls quit() does not hang. The
    // queues are looked at anew each round: if an idle task posts a task, that one runs before the
    // next idle one.
    while (running_ && (!tasks_.empty() || !idle_.empty())) {
      auto& queue = tasks_.empty() ? idle_ : tasks_;
      // Taken off the queue before it runs, because the task may add to the queues or call quit();
      // after quit() the remaining tasks stay queued for a later run().
      std::function<void()> task = std::move(queue.front());
      queue.pop_front();
      task();
    }
  }
  void quit() override { running_ = false; }
  bool on_loop_thread() const override { return true; }
  void invoke(std::function<void()> task) override { task(); }
  void post(std::function<void()> task) override { tasks_.push_back(std::move(task)); }
  void when_idle(std::function<void()> task) override { idle_.push_back(std::move(task)); }
  void watch(std::intptr_t, std::function<void()>) override {}
  void on_stop_request(std::function<void()> on_stop) override { stop_ = std::move(on_stop); }
  // What the system's stop request does.
  void ask_to_stop() {
    if (stop_) stop_();
  }

  bool has_keys() const override { return false; }
  Result<void> grab_key(const Shortcut&, std::function<void()>) override { return fail("no keys here"); }
  void release_key(const Shortcut&) override {}

  void make_window(const WebWindowSpec& spec) override {
    Window made;
    made.spec = spec;
    // A label used again replaces the earlier window, with its visibility, zoom and shapes back at
    // their defaults.
    windows[spec.label] = std::move(made);
    calls.push_back("make " + spec.label);
  }
  WindowHandle native_handle(std::string_view label) override {
    auto it = windows.find(label);
    // The handle is 100 plus the window's place in label order: with "main" and "overlay" they get
    // 100 and 101. Making a window whose label sorts earlier shifts those after it, so a handle
    // holds only while the set of windows stays the same. 0 means no such window.
    return it == windows.end() ? 0 : 100 + static_cast<WindowHandle>(std::distance(windows.begin(), it));
  }
  void realize(std::string_view) override {}
  void show(std::string_view label) override {
    if (Window* w = find(label)) {
      // Showing a window shows its view too; hide() clears only `visible`, so `view_shown` stays
      // true from then on.
      w->visible = w->view_shown = true;
      calls.push_back("show " + std::string(label));
    }
  }
  void show_view(std::string_view label) override {
    // Leaves no line in `calls`; a test has to look at `view_shown` instead.
    if (Window* w = find(label)) w->view_shown = true;
  }
  void hide(std::string_view label) override {
    if (Window* w = find(label)) {
      w->visible = false;
      calls.push_back("hide " + std::string(label));
    }
  }
  void present(std::string_view label) override { record("present", label); }
  void maximise(std::string_view label) override { record("maximise", label); }
  bool visible(std::string_view label) override {
    Window* w = find(label);
    return w && w->visible;
  }
  bool minimised(std::string_view) override { return false; }
  std::optional<WindowArea> area(std::string_view) override { return std::nullopt; }
  void restore_area(std::string_view label, const WindowArea& a) override {
    // Only recorded, not stored: area() answers none even after this.
    record("restore", label, a.x, a.y, a.width, a.height);
  }
  void move(std::string_view label, int x, int y) override { record("move", label, x, y); }
  void resize(std::string_view label, int width, int height, bool exact) override {
    // The `exact` flag shows in the wording alone, as in "resize exactly main 400 300" against
    // "resize main 400 300".
    record(exact ? "resize exactly" : "resize", label, width, height);
  }
  void set_keep_above(std::string_view label, bool above) override { record(above ? "above" : "not above", label); }
  void stack_above(std::string_view label, WindowHandle other) override {
    record("stack above", label, static_cast<int>(other));
  }
  void set_focusable(std::string_view label, bool focusable) override {
    record(focusable ? "focusable" : "not focusable", label);
  }
  void shape(std::string_view label, const std::vector<PixelEdges>& drawn,
             const std::vector<PixelEdges>& clickable) override {
    if (Window* w = find(label)) {
      w->drawn = drawn;
      w->clickable = clickable;
      // The line holds only the counts, such as "shape overlay 2 drawn 1 clickable"; the
      // rectangles themselves are in the window's `drawn` and `clickable`.
      calls.push_back("shape " + std::string(label) + " " + std::to_string(drawn.size()) + " drawn " +
                      std::to_string(clickable.size()) + " clickable");
    }
  }
  int window_scale(std::string_view) override { return scale; }
  int monitor_scale_at(int, int) override { return monitor_scale; }

  double zoom(std::string_view label) override {
    Window* w = find(label);
    return w ? w->zoom : 1.0;
  }
  void set_zoom(std::string_view label, double zoom) override {
    if (Window* w = find(label)) {
      w->zoom = zoom;
      // std::to_string writes six decimals, so a zoom of 1.5 reads "zoom main 1.500000".
      calls.push_back("zoom " + std::string(label) + " " + std::to_string(zoom));
    }
  }
  void run_script(std::string_view label, const std::string&) override { record("script", label); }
  // Follows the window's visibility, not `view_shown`: a view shown by show_view() in a hidden
  // window does not count as mapped.
  bool view_mapped(std::string_view label) override { return visible(label); }
  void reload_page(std::string_view label) override { record("reload", label); }

  void make_tray(TraySpec spec) override { tray = std::move(spec); }
  void set_tray_text(std::string_view id, const std::string& text) override {
    // Without a tray, or with an id no item has, the text is dropped silently.
    if (!tray) return;
    for (TrayEntry& item : tray->items) {
      if (item.id == id) item.text = text;
    }
  }
  std::vector<std::string> tray_texts() override {
    std::vector<std::string> out;
    if (tray) {
      for (const TrayEntry& item : tray->items) out.push_back(item.text);
    }
    return out;
  }

  std::optional<std::string> draw_icon(std::string_view, int size) override { return "png " + std::to_string(size); }

 private:
  Window* find(std::string_view label) {
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : &it->second;
  }
  // Appends each number after a space, so record("move", "main", 10, 20) gives "move main 10 20";
  // with no numbers the line ends at the label.
  template <class... Numbers>
  void record(std::string_view what, std::string_view label, Numbers... numbers) {
    if (!find(label)) return;
    std::string line = std::string(what) + " " + std::string(label);
    ((line += " " + std::to_string(numbers)), ...);
    calls.push_back(line);
  }

  bool running_ = false;
  std::deque<std::function<void()>> tasks_;
  std::deque<std::function<void()>> idle_;
  std::function<void()> stop_;
};

}  // namespace brindlet::testing
