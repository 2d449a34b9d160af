/*
 * Handles the calls of the price window's page. Most commands follow one path: read the arguments,
 * change or read the `PriceWindow` under its lock, take a small result out of the lambda, and act
 * on it once the lock is let go. Redraws, focus changes, jobs for the trade worker and pastes into
 * the game all belong to that last step. Where there is no desktop or no price window, closing and
 * folding still change the state and redraw the view.
 */
#include "trade/price_commands.h"

#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "helper/paste.h"
#include "trade/check_list.h"
#include "trade/price_window.h"
#include "trade/price_window_steps.h"
#include "trade/search.h"
#include "trade/trade_links.h"
#include "trade/trade_views.h"
#include "trade/trade_worker.h"

namespace brindlet {

namespace {

constexpr std::uint8_t kEscapeKey = 27;

void real_sleep(std::chrono::milliseconds span) { std::this_thread::sleep_for(span); }

// The window steps' reach, when there is a desktop and a price window.
std::optional<PriceWindowReach> window_reach(CommandHost& host, Shared& shared) {
  // Both are needed for the window steps; an empty result sends the callers to their fallback of
  // state and redraw.
  Platform* platform = host.platform();
  PriceWindowShell* window = host.shell().price_window();
  if (!platform || !window) return std::nullopt;
  return PriceWindowReach{shared, host.events(), *platform, *window, real_sleep};
}

// Hides or folds through the window steps, or only redraws without a window.
void close_unpinned_or_show(CommandHost& host, Shared& shared, PriceShown shown) {
  if (auto reach = window_reach(host, shared)) {
    close_unpinned(*reach, shown);
    return;
  }
  // The fallback keeps the rule that a window without checks is hidden: when no pinned check is
  // left, the wanted `shown` is not used.
  shared.trade.price_window.with([&](PriceWindow& w) {
    std::erase_if(w.checks, [](const Check& c) { return !c.pinned; });
    w.shown = w.checks.empty() ? PriceShown::hidden : shown;
  });
  show_price(trade_reach(shared), host.events());
}

// Used when the last check is closed: the focus goes back to the game, or the now empty view is
// drawn when there is no window to step.
void focus_game_or_show(CommandHost& host, Shared& shared) {
  if (auto reach = window_reach(host, shared)) {
    focus_game(*reach);
  } else {
    show_price(trade_reach(shared), host.events());
  }
}

// The page's areas: a list of [x, y, width, height] in page pixels.
Result<std::vector<PriceArea>> read_areas(const CommandCall& call) {
  auto value = command_arg<Json>(call, "areas");
  if (!value) return std::move(value).take_error();
  auto bad = [&](const std::string& why) {
    return fail("invalid args `areas` for command `" + call.name + "`: " + why);
  };
  if (!value->is_array()) return bad("expected a list of areas");
  std::vector<PriceArea> areas;
  // The first bad area refuses the whole list, so the window never gets a part of it: [[0, 0, 40,
  // 40], [1, 2, 3]] is an error because the second area has three numbers. An empty list is
  // accepted and gives no areas.
  for (const auto& area : *value) {
    if (!area.is_array() || area.size() != 4) return bad("an area is [x, y, width, height]");
    PriceArea a{};
    for (std::size_t i = 0; i < 4; ++i) {
      if (!area[i].is_number()) return bad("an area holds four numbers");
      a[i] = area[i].get<double>();
    }
    areas.push_back(a);
  }
  return areas;
}

}  // namespace

CommandAnswer price_view_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return CommandAnswer::json(price_view_text(trade_reach(**shared)));
}

CommandAnswer price_open_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  // Tells whether anything changed, so that a click on a hidden window, a check that is gone or an
  // unpinned card already open causes no redraw.
  bool changed = (*shared)->trade.price_window.with([&](PriceWindow& w) {
    if (w.shown == PriceShown::hidden) return false;
    auto it = std::find_if(w.checks.begin(), w.checks.end(), [&](const Check& c) { return c.id == *id; });
    if (it == w.checks.end()) return false;
    if (w.shown == PriceShown::card && *id == w.active) {
      // The tile of the card's own check folds a pinned card to the rail.
      if (!it->pinned) return false;
      // Folding also drops the unpinned checks. With check 1 pinned and open and check 2 unpinned,
      // a click on tile 1 leaves 1 alone on the rail, while a click on tile 2 would open 2 as the
      // card. The erase may move the checks, so `it` must not be used after it.
      std::erase_if(w.checks, [](const Check& c) { return !c.pinned; });
      w.shown = w.checks.empty() ? PriceShown::hidden : PriceShown::rail;
      return true;
    }
    w.active = *id;
    w.shown = PriceShown::card;
    return true;
  });
  if (changed) show_price(trade_reach(**shared), host.events());
  return CommandAnswer::null();
}

CommandAnswer price_close_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  bool left = (*shared)->trade.price_window.with([&](PriceWindow& w) {
    auto it = std::find_if(w.checks.begin(), w.checks.end(), [&](const Check& c) { return c.id == *id; });
    if (it != w.checks.end()) {
      // Read before the erase, which ends the use of `it`.
      const bool was_active = it->id == w.active;
      auto next = w.checks.erase(it);
      // The check after the closed one becomes active, or the last one when there is none after
      // it. With 4, 5 and 6 in the list, closing an active 5 opens 6, and closing an active 6
      // opens 5.
      if (was_active && !w.checks.empty()) w.active = next != w.checks.end() ? next->id : w.checks.back().id;
    }
    if (w.checks.empty()) w.shown = PriceShown::hidden;
    return !w.checks.empty();
  });
  if (left) {
    show_price(trade_reach(**shared), host.events());
  } else {
    focus_game_or_show(host, **shared);
  }
  return CommandAnswer::null();
}

CommandAnswer price_pin_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto pinned = command_arg<bool>(call, "pinned");
  if (!pinned) return CommandAnswer::error(pinned.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  PriceShown shown = (*shared)->trade.price_window.with([&](PriceWindow& w) {
    // The pins are counted before any change, so the count includes this check if it is pinned
    // already. That one may stay pinned at the limit; another is pinned only while the count is
    // below kMostPinnedChecks. A refused pin gives no error, and the redraw shows the check still
    // unpinned.
    std::size_t count = 0;
    for (const auto& c : w.checks) count += c.pinned ? 1 : 0;
    for (auto& c : w.checks) {
      if (c.id != *id) continue;
      c.pinned = *pinned && (c.pinned || count < kMostPinnedChecks);
    }
    return w.shown;
  });
  if (shown == PriceShown::rail) {
    // On the rail an unpinned check goes at once.
    close_unpinned_or_show(host, **shared, PriceShown::rail);
  } else {
    show_price(trade_reach(**shared), host.events());
  }
  return CommandAnswer::null();
}

// Lends the keyboard focus to the price window while the player types and gives it back
// afterwards. Starts and stops can overlap, because a stop waits for Escape without holding the
// lock; `typing_generation` tells a stop whether a newer start has come.
CommandAnswer price_typing_command(CommandHost& host, const CommandCall& call) {
  auto on = command_arg<bool>(call, "on");
  if (!on) return CommandAnswer::error(on.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  Platform* platform = host.platform();
  PriceWindowShell* window = host.shell().price_window();
  if (!window) return CommandAnswer::null();
  const WindowHandle own = window->price_window_handle();
  const auto started = (*shared)->trade.price_window.with([&](PriceWindow& w) {
    // Only a start counts up, and a stop remembers the number it found. If a stop finds 5 and a
    // start makes it 6 during the wait, the stop sees that 6 is not 5 and leaves the focus alone.
    if (*on) ++w.typing_generation;
    return std::pair{w.typing_generation, w.shown};
  });
  const std::uint64_t generation = started.first;
  const PriceShown shown = started.second;
  if (*on) {
    // Only the card takes typing. A start on the rail or while hidden raises the generation but
    // does not move the focus.
    if (shown == PriceShown::card) {
      window->set_price_focusable(true);
      if (platform && own != 0) platform->bring_to_front(own);
    }
    return CommandAnswer::null();
  }
  // Escape takes the focus from the page's input; the game should not see
  // it still held as a press of its own.
  if (platform) {
    // The wait is bounded: it looks every 10 ms and goes on after 1000 ms even if Escape is still
    // held.
    const auto until = std::chrono::steady_clock::now() + kEscapeWait;
    while (platform->key_held(kEscapeKey) && std::chrono::steady_clock::now() < until) real_sleep(kEscapePoll);
  }
  // Only the last stop gives the focus back: a start meanwhile keeps it.
  auto game = (*shared)->trade.price_window.with([&](const PriceWindow& w) -> std::optional<WindowHandle> {
    if (w.typing_generation != generation) return std::nullopt;
    return w.game_handle;
  });
  if (!game) return CommandAnswer::null();
  // The game is brought forward only if the price window is still in front, so a player who has
  // switched to another program is not pulled out of it.
  if (platform && own != 0 && platform->foreground_window() == own) platform->bring_to_front(*game);
  window->set_price_focusable(false);
  return CommandAnswer::null();
}

CommandAnswer price_fit_command(CommandHost& host, const CommandCall& call) {
  auto areas = read_areas(call);
  if (!areas) return CommandAnswer::error(areas.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  // The areas come in page pixels, so they go to the window together with the scale of its
  // placement. A report that arrives while the window is hidden or before it was ever placed is
  // dropped.
  auto scale = (*shared)->trade.price_window.with([](const PriceWindow& w) -> std::optional<double> {
    if (w.shown == PriceShown::hidden || !w.placement) return std::nullopt;
    return w.placement->scale;
  });
  PriceWindowShell* window = host.shell().price_window();
  if (scale && window) window->set_price_region(*scale, *areas);
  return CommandAnswer::null();
}

Result<Search> search_argument(const CommandCall& call) {
  auto value = command_arg<Json>(call, "search");
  if (!value) return fail(value.error());
  // An argument that is there but does not read as a search gets an error naming the argument and
  // the command, followed by the reason.
  auto search = search_from_value(*value);
  if (!search) return fail("invalid args `search` for command `" + call.name + "`: " + search.error());
  return std::move(*search);
}

CommandAnswer price_search_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto search = search_argument(call);
  if (!search) return CommandAnswer::error(search.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  // A check that was closed meanwhile gives no job, and the call only redraws the view.
  std::optional<TradeJob> job = (*shared)->trade.price_window.with([&](PriceWindow& w) {
    std::optional<TradeJob> out;
    for (auto& c : w.checks) {
      if (c.id == *id) out = search_again(w, c, *search);
    }
    return out;
  });
  show_price(trade_reach(**shared), host.events());
  if (job) (*shared)->trade.price_requests.send(std::move(*job));
  return CommandAnswer::null();
}

// Contacts the seller of one listing of a check. A listing with a whisper text has it pasted into
// the game; one without opens the trade site for that check and seller instead.
CommandAnswer price_visit_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto listing = command_arg<std::string>(call, "listing");
  if (!listing) return CommandAnswer::error(listing.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  // Copies of what the contact needs, so the search results can change or go once the lock is let
  // go.
  struct Seller {
    std::string account;
    std::optional<std::string> whisper;
    WindowHandle game = 0;
  };
  std::optional<Seller> seller = (*shared)->trade.price_window.with([&](const PriceWindow& w) {
    std::optional<Seller> out;
    for (const auto& c : w.checks) {
      if (c.id != *id) continue;
      // The kind decides where listings are looked for: `found` holds a plain list, `stack` holds
      // offers grouped by price. A check in another state has none, and the call answers that the
      // listing is gone.
      if (c.state.kind == CheckState::Kind::found && c.state.found) {
        for (const auto& l : c.state.found->listings) {
          if (l.listing.id == *listing) out = Seller{l.listing.seller, l.listing.whisper, w.game_handle};
        }
      } else if (c.state.kind == CheckState::Kind::stack && c.state.stack) {
        for (const auto& group : c.state.stack->prices) {
          for (const auto& offer : group.offers) {
            // The first match is kept when the same offer id stands in several groups.
            if (offer.id == *listing && !out) out = Seller{offer.seller, offer.whisper, w.game_handle};
          }
        }
      }
    }
    return out;
  });
  if (!seller) return CommandAnswer::error(std::string(kListingGoneText));
  if (!seller->whisper) {
    auto opened = open_trade_query(trade_site_url(trade_reach(**shared), *id, seller->account));
    return opened ? CommandAnswer::null() : CommandAnswer::error(opened.error());
  }
  Platform* platform = host.platform();
  if (!platform) return CommandAnswer::error(std::string(kGameNotInFrontText));
  // A whisper meeting a paste under way is dropped.
  RankedMutex& typing = (*shared)->helper.stash_typing_lock;
  if (!typing.try_lock()) return CommandAnswer::null();
  // Takes over the lock that try_lock already holds, so that it is released on each way out of the
  // paste.
  LockGuard held(typing, std::adopt_lock);
  auto pasted = paste_into_game(*platform, (*shared)->helper.typing, seller->game, *seller->whisper);
  return pasted ? CommandAnswer::null() : CommandAnswer::error(pasted.error());
}

std::span<const CommandEntry> price_window_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"price_view", CommandKind::async}, price_view_command},
      CommandEntry{{"price_open", CommandKind::async}, price_open_command},
      CommandEntry{{"price_close", CommandKind::async}, price_close_command},
      CommandEntry{{"price_pin", CommandKind::async}, price_pin_command},
      CommandEntry{{"price_typing", CommandKind::async}, price_typing_command},
      CommandEntry{{"price_fit", CommandKind::async}, price_fit_command},
      CommandEntry{{"price_search", CommandKind::async}, price_search_command},
      CommandEntry{{"price_visit", CommandKind::async}, price_visit_command},
  };
  return kEntries;
}

}  // namespace brindlet
