/*
 * Reacts to the arguments of a later start of the program. on_second_instance ends at once for a
 * fresh game launch; otherwise it shows the main window and then looks for the account link, whose
 * flag is raised before the event goes out.
 */
#include "shell/second_launch.h"
#include "base/ascii_text.h"

#include <chrono>

namespace brindlet {

namespace {

std::uint64_t now_seconds() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A clock set before 1970 gives a negative count, which the cast would turn into a huge time.
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace

bool is_fresh_game_launch(const std::vector<std::string>& args, std::uint64_t now) {
  for (const auto& arg : args) {
    if (arg.size() < kWithGamePrefix.size() || !arg.starts_with(kWithGamePrefix)) continue;
    auto time = parse_plus_digits(std::string_view(arg).substr(kWithGamePrefix.size()));
    if (!time) continue;
    // Unsigned values, so the smaller is taken from the larger. With now at 1000, both 940 and
    // 1060 are 60 away and fresh; 1061 is not.
    std::uint64_t distance = *time > now ? *time - now : now - *time;
    return distance < 61;
  }
  return false;
}

bool is_fresh_game_launch(const std::vector<std::string>& args) { return is_fresh_game_launch(args, now_seconds()); }

bool accept_account_link(Shared& shared, const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    std::string_view text = arg;
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    if (text != kAccountLink) continue;
    auto& account = shared.account;
    // Raised even while a sign-in is waiting; only the request is left out then.
    account.sign_in_asked.store(true);
    // A sign-in already waiting for the browser is not asked for twice.
    const bool waiting = account.view.with(
        [](const account::AccountView& view) { return view.person == account::SignInState::waiting; });
    if (!waiting) account::send_account_request(account, account::SignInRequest{});
    return true;
  }
  return false;
}

void on_second_instance(const std::shared_ptr<Shared>& shared, EventSender& events,
                        const std::function<void()>& show_main_window, const std::vector<std::string>& args) {
  if (is_fresh_game_launch(args)) return;
  show_main_window();
  if (shared && accept_account_link(*shared, args)) (void)emit(events, "account_asked_for");
}

}  // namespace brindlet
