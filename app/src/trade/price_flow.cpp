/*
 * Takes a price check from the pressed shortcut to a check in the price window. The item text is
 * copied from the game and read, the window is placed, and the check's job goes to the trade
 * worker. When the item's language has no names data at hand, a placeholder check is shown first,
 * the same thread then loads the data, and the copied text is read a second time. The window's
 * lock is let go between these steps, so after the load the placeholder must be looked up again by
 * its id.
 */
#include "trade/price_flow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "trade/check_list.h"
#include "trade/placement.h"
#include "trade/price_window_steps.h"
#include "trade/trade_views.h"
#include "trade/trade_worker.h"

namespace brindlet {

namespace {

// A text read with the language's names data at hand: translated, then
// parsed; a translation that gives nothing parses as an empty text does.
std::optional<Item> read_with_names(const Names& names, const std::string& text) {
  auto english = translate_item_text(names, text);
  return parse_item_text(english ? *english : std::string());
}

// The follow thread of a window just shown, for as long as it stays so.
void start_follow(const PriceFlow& flow, std::uint64_t generation) {
  auto sleep = flow.sleep ? flow.sleep : [](std::chrono::milliseconds span) { std::this_thread::sleep_for(span); };
  PriceWindowReach reach{*flow.shared, flow.events, *flow.platform, *flow.window, std::move(sleep)};
  // The body carries `flow.shared` next to the reach, which only refers to the state, so that the
  // state lasts as long as the follow thread.
  auto body = [reach, shared = flow.shared, generation] { follow_price_window(reach, generation); };
  if (flow.spawn) {
    flow.spawn(std::move(body));
    return;
  }
  // std::thread throws when the system can start no thread; the program then ends with a message.
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

}  // namespace

// Gives one of three results: nothing when no language is recognised, the parsed item when the
// text can be read now, or only the language code when its names data has to be loaded first.
// English needs no names data.
ReadItem read_copied_item(const NamesSource& names, const std::string& text) {
  auto language = detect_language(text);
  if (!language) return {};
  if (*language == "en") return {parse_item_text(text), std::nullopt};
  std::shared_ptr<const Names> known = names.cached ? names.cached(*language) : nullptr;
  if (!known) return {std::nullopt, std::string(*language)};
  return {read_with_names(*known, text), std::nullopt};
}

void run_price_check(const PriceFlow& flow, const GameWindow& game, std::uint8_t shortcut_key) {
  if (!flow.platform) return;
  Shared& shared = *flow.shared;
  CopyClock steady;
  CopyClock& clock = flow.clock ? *flow.clock : steady;
  // Waits, up to a limit, for the shortcut's key to come up before the copy starts; a key of 0
  // means there is none to wait for.
  if (shortcut_key != 0) {
    const auto until = clock.now() + kShortcutReleaseWait;
    while (flow.platform->key_held(shortcut_key) && clock.now() < until) clock.sleep_for(kCopyPoll);
  }
  ItemCopy copy = copy_item_text(*flow.platform, shared.trade, shared.helper, game.window, clock);
  if (copy.outcome == ItemCopy::Outcome::dropped) return;

  // Any outcome but `copied` and `dropped` goes on with an empty read, so the window still opens
  // and the check is added without an item.
  ReadItem read;
  if (copy.outcome == ItemCopy::Outcome::copied) read = read_copied_item(flow.names, copy.text);
  const bool names_missing = read.language.has_value();

  // The window stands beside the game's side panel on the cursor's half of
  // the client area.
  auto origin = flow.platform->client_origin(game.window);
  if (!origin) return;
  std::optional<double> cursor_x;
  if (auto cursor = flow.platform->cursor_position()) cursor_x = cursor->x;
  const WindowPlacement placement =
      price_window_placement({static_cast<double>(origin->x), static_cast<double>(origin->y),
                              static_cast<double>(game.width), static_cast<double>(game.height)},
                             cursor_x);
  // The player may have left the game during the copy; the window is then not shown over another
  // program.
  if (flow.platform->foreground_window() != game.window) return;

  bool moved = false;
  bool was_hidden = false;
  std::uint64_t placeholder = 0;
  std::uint64_t generation = 0;
  std::optional<TradeJob> job;
  shared.trade.price_window.with([&](PriceWindow& window) {
    // Compared before the new placement is stored, or it would never differ.
    moved = !window.placement || *window.placement != placement;
    window.placement = placement;
    window.game_handle = game.window;
    if (names_missing) {
      (void)add_check(window, std::nullopt);
      if (!window.checks.empty()) {
        // The id is kept because the list can change during the load.
        window.checks.front().state = CheckState::of(CheckState::Kind::learning);
        placeholder = window.checks.front().id;
        window.active = placeholder;
      }
    } else {
      job = add_check(window, read.item);
    }
    was_hidden = window.shown == PriceShown::hidden;
    window.shown = PriceShown::card;
    // Counts up only from hidden to shown, so a second check in an open window starts no second
    // follow thread.
    if (was_hidden) ++window.shown_generation;
    generation = window.shown_generation;
  });

  if (flow.window && (moved || was_hidden)) {
    // Nothing shows until the page reports the areas it draws.
    flow.window->set_price_region(placement.scale, {});
    flow.window->place_price_window(placement.x, placement.y, static_cast<std::int32_t>(placement.width),
                                    static_cast<std::int32_t>(placement.height), placement.scale);
  }
  if (flow.window && was_hidden) start_follow(flow, generation);
  const TradeReach reach = trade_reach(shared);
  show_price(reach, flow.events);
  if (job) shared.trade.price_requests.send(std::move(*job));
  if (!names_missing) return;

  // The placeholder shows "learning" while the language's names data loads.
  std::shared_ptr<const Names> names;
  bool lacking = false;
  {
    // One load at a time. A check that waited here asks the cache again and can use what the load
    // before it brought, instead of loading the same language twice.
    std::lock_guard loading(shared.trade.names_loading);
    if (flow.names.cached) names = flow.names.cached(*read.language);
    if (!names && flow.names.load) {
      LoadedNames loaded = flow.names.load(*read.language);
      names = std::move(loaded.names);
      lacking = loaded.lacking;
    }
  }
  bool shown = shared.trade.price_window.with([&](PriceWindow& window) {
    auto it =
        std::find_if(window.checks.begin(), window.checks.end(), [&](const Check& c) { return c.id == placeholder; });
    // Closed by the player meanwhile: nothing is left to show.
    if (it == window.checks.end()) return false;
    // The player has opened another check meanwhile, so the placeholder is removed without adding
    // a check that would take its place.
    if (window.active != placeholder) {
      window.checks.erase(it);
      return true;
    }
    // The load gave nothing: the placeholder stays, and its state carries whether the language is
    // lacking altogether or the load failed this time.
    if (!names) {
      it->state = CheckState::unlearned(lacking);
      return true;
    }
    job = add_check(window, read_with_names(*names, copy.text));
    return true;
  });
  if (!shown) return;
  show_price(reach, flow.events);
  if (job) shared.trade.price_requests.send(std::move(*job));
}

}  // namespace brindlet
