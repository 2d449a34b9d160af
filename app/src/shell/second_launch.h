// What a later start of the program hands over: the game waiter's fresh
// launch, the account link, and the reaction of the running instance.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/events.h"
#include "shell/shared.h"

namespace brindlet {

inline constexpr std::string_view kWithGamePrefix = "--with-game=";
inline constexpr std::string_view kAccountLink = "brindlet://account";

// True when the arguments hold a "--with-game=<seconds>" less than 61
// seconds away from `now` (seconds since 1970). The first argument that
// parses decides; invalid ones are skipped.
bool is_fresh_game_launch(const std::vector<std::string>& args, std::uint64_t now);
bool is_fresh_game_launch(const std::vector<std::string>& args);

// Looks for "brindlet://account" (trailing "/" ignored) among the arguments;
// on a match marks that the player asked to sign in and answers true.
bool accept_account_link(Shared& shared, const std::vector<std::string>& args);

// A later start of the program: nothing for a fresh game launch; otherwise
// shows the main window and, when the state is there and the arguments hold
// the account link, sends "account_asked_for" to the main window.
void on_second_instance(const std::shared_ptr<Shared>& shared, EventSender& events,
                        const std::function<void()>& show_main_window, const std::vector<std::string>& args);

}  // namespace brindlet
