// A shell's services for tests: records what the commands ask for, refuses
// the keys a test names, and stands in for the main loop that posted tasks
// run on.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/single_instance.h"
#include "shell/shell_services.h"

namespace brindlet {

class FakeShell : public ShellServices {
 public:
  // What post_to_main does with a task: refuses it, as a shell without a
  // main loop; keeps it until the test calls run_main_tasks; or runs it, in
  // order, on a thread of the fake's own that stands for the main thread.
  enum class MainLoop { none, queued, thread };

  explicit FakeShell(MainLoop loop = MainLoop::none) : main_loop_(loop) {}
  ~FakeShell() override {
    {
      std::lock_guard guard(main_lock_);
      main_stopping_ = true;  // tasks still queued are dropped unrun
    }
    main_ready_.notify_all();
    if (main_thread_.joinable()) main_thread_.join();
  }

  bool post_to_main(std::function<void()> task) override {
    {
      std::lock_guard guard(main_lock_);
      if (main_loop_ == MainLoop::none || main_stopping_) return false;
      main_tasks_.push_back(std::move(task));
      if (main_loop_ == MainLoop::thread && !main_thread_.joinable()) {
        main_thread_ = std::thread([this] { run_main_loop(); });
      }
    }
    main_ready_.notify_one();
    return true;
  }

  // Runs the queued tasks here, those they post included; how many ran.
  int run_main_tasks() {
    int ran = 0;
    while (auto task = next_main_task(false)) {
      (*task)();
      ++ran;
    }
    return ran;
  }

  Result<void> register_toggle_key(std::string_view text) override {
    std::lock_guard guard(lock);
    registered.emplace_back(text);
    if (refused.count(std::string(text))) return fail(toggle_key_refused_text(text));
    return {};
  }
  Result<void> unregister_shortcut(std::string_view text) override {
    std::lock_guard guard(lock);
    unregistered.emplace_back(text);
    return {};
  }
  Result<void> register_shortcut(std::string_view text, std::function<void()> on_press) override {
    std::lock_guard guard(lock);
    registered.emplace_back(text);
    if (refused.count(std::string(text))) return fail("held by another program");
    handlers[std::string(text)] = std::move(on_press);
    return {};
  }
  void translate_tray() override {
    std::lock_guard guard(lock);
    ++tray_retitled;
  }
  void keep_window_placement() override {
    std::lock_guard guard(lock);
    instance_steps.emplace_back("placement");
  }
  void release_instance() override {
    std::lock_guard guard(lock);
    instance_steps.emplace_back("release");
    if (instance) instance->release();
  }
  bool take_instance_back() override {
    std::lock_guard guard(lock);
    instance_steps.emplace_back("take back");
    return !instance || instance->take_back();
  }
  PriceWindowShell* price_window() override { return price; }
  OverlayWindowShell* overlay_window() override { return overlay; }
  OverlayWindowControl* overlay_focus() override { return focus; }

  std::mutex lock;
  std::set<std::string> refused;
  std::vector<std::string> registered;
  std::vector<std::string> unregistered;
  std::map<std::string, std::function<void()>> handlers;
  int tray_retitled = 0;
  PriceWindowShell* price = nullptr;      // e.g. a FakePriceWindow; null: no price window
  OverlayWindowShell* overlay = nullptr;  // null: no overlay window
  OverlayWindowControl* focus = nullptr;  // the overlay window's keyboard; null: none
  // The single-instance guard a shell holds, handed back and taken again by
  // the self-update; null: none. The steps asked for, in order.
  SingleInstance* instance = nullptr;
  std::vector<std::string> instance_steps;

 private:
  // The next task, waiting for one when `wait`; none once stopping or empty.
  std::optional<std::function<void()>> next_main_task(bool wait) {
    std::unique_lock guard(main_lock_);
    if (wait) main_ready_.wait(guard, [&] { return main_stopping_ || !main_tasks_.empty(); });
    if (main_stopping_ || main_tasks_.empty()) return std::nullopt;
    auto task = std::move(main_tasks_.front());
    main_tasks_.pop_front();
    return task;
  }

  void run_main_loop() {
    while (auto task = next_main_task(true)) (*task)();
  }

  const MainLoop main_loop_;
  std::mutex main_lock_;
  std::condition_variable main_ready_;
  std::deque<std::function<void()>> main_tasks_;
  bool main_stopping_ = false;
  std::thread main_thread_;
};

}  // namespace brindlet
