// A price window for tests of the price check: records every call, in order,
// and keeps the window's state as the calls left it. Safe to call from any
// thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "trade/price_window.h"

namespace brindlet::testing {

class FakePriceWindow : public PriceWindowShell {
 public:
  enum class Kind { place, region, focusable, on_top, above_game, park };

  // One call with its arguments; the fields its kind has no use for stay
  // at their defaults.
  struct Call {
    Kind kind = Kind::place;
    std::int32_t x = 0, y = 0, width = 0, height = 0;  // place
    double scale = 0;                                  // place, region
    std::vector<PriceArea> areas;                      // region
    bool focusable = false;                            // focusable
    WindowHandle game = 0;                             // above_game
    bool operator==(const Call&) const = default;
  };

  struct Placed {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    double scale = 0;
    bool operator==(const Placed&) const = default;
  };

  // The window as the calls left it.
  struct State {
    std::optional<Placed> placed;                 // the last placement
    bool mapped = false;                          // placed and not parked since
    std::optional<std::vector<PriceArea>> areas;  // the last region; none before the first
    double region_scale = 0;
    bool focusable = false;
    bool on_top = true;           // the window starts kept above
    WindowHandle above_game = 0;  // the game it was put just above; 0 while on top
  };

  explicit FakePriceWindow(WindowHandle handle = 0x5000001) : handle_(handle) {}

  WindowHandle price_window_handle() override { return handle_; }

  void place_price_window(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          double scale) override {
    std::lock_guard guard(lock_);
    Call call;
    call.kind = Kind::place;
    call.x = x;
    call.y = y;
    call.width = width;
    call.height = height;
    call.scale = scale;
    calls_.push_back(call);
    state_.placed = Placed{x, y, width, height, scale};
    state_.mapped = true;
  }
  void set_price_region(double scale, const std::vector<PriceArea>& areas) override {
    std::lock_guard guard(lock_);
    Call call;
    call.kind = Kind::region;
    call.scale = scale;
    call.areas = areas;
    calls_.push_back(call);
    state_.areas = areas;
    state_.region_scale = scale;
  }
  void set_price_focusable(bool focusable) override {
    std::lock_guard guard(lock_);
    Call call;
    call.kind = Kind::focusable;
    call.focusable = focusable;
    calls_.push_back(call);
    state_.focusable = focusable;
  }
  void keep_price_on_top() override {
    std::lock_guard guard(lock_);
    Call call;
    call.kind = Kind::on_top;
    calls_.push_back(call);
    state_.on_top = true;
    state_.above_game = 0;
  }
  void put_price_above_game(WindowHandle game) override {
    std::lock_guard guard(lock_);
    Call call;
    call.kind = Kind::above_game;
    call.game = game;
    calls_.push_back(call);
    state_.on_top = false;
    state_.above_game = game;
  }
  void park_price_window() override {
    std::lock_guard guard(lock_);
    Call call;
    call.kind = Kind::park;
    calls_.push_back(call);
    state_.mapped = false;
  }

  std::vector<Call> calls() const {
    std::lock_guard guard(lock_);
    return calls_;
  }
  // The kinds of the calls, in order: enough for most flows.
  std::vector<Kind> kinds() const {
    std::lock_guard guard(lock_);
    std::vector<Kind> out;
    for (const Call& call : calls_) out.push_back(call.kind);
    return out;
  }
  State state() const {
    std::lock_guard guard(lock_);
    return state_;
  }
  void clear_calls() {
    std::lock_guard guard(lock_);
    calls_.clear();
  }

 private:
  const WindowHandle handle_;
  mutable std::mutex lock_;
  std::vector<Call> calls_;
  State state_;
};

}  // namespace brindlet::testing
