/*
 * Launch arguments go through the two checks on their own, then through on_second_instance, which
 * combines them. There a fresh --with-game time ends the handling before anything else happens.
 * Otherwise the main window is shown, and an account link also raises sign_in_asked and sends one
 * event. The first test passes in a fixed clock value, while the last needs the real time.
 */
#include "shell/second_launch.h"

#include <gtest/gtest.h>

namespace brindlet {
namespace {

TEST(FreshGameLaunch, CountsATimeWithinSixtySeconds) {
  constexpr std::uint64_t now = 1'700'000'000;
  // The offset is signed so a case can lie on either side of now: at(-60) gives
  // --with-game=1699999940, the oldest time still fresh, and at(-61) is one second too old.
  auto at = [](std::int64_t offset) {
    return "--with-game=" + std::to_string(static_cast<std::int64_t>(now) + offset);
  };
  struct Case {
    std::vector<std::string> args;
    bool fresh;
  } cases[] = {
      {{"brindlet", at(-60)}, true},
      {{"brindlet", at(-61)}, false},
      {{"brindlet", at(60)}, true},
      {{"brindlet", at(61)}, false},
      {{"brindlet", "--with-game=+" + std::to_string(now)}, true},
      {{"brindlet", "--with-game=-" + std::to_string(now)}, false},
      {{"brindlet", "--with-game="}, false},
      {{"brindlet", "--with-game=+"}, false},
      {{"brindlet", "--with-game=" + std::to_string(now) + "x"}, false},
      {{"brindlet", "--with-game= " + std::to_string(now)}, false},
      {{"brindlet", "--with-game=99999999999999999999"}, false},
      // An invalid one does not end the search; the first valid one decides.
      {{"brindlet", "--with-game=abc", at(0)}, true},
      {{"brindlet", at(-500), at(0)}, false},
      {{"brindlet", "--WITH-GAME=" + std::to_string(now)}, false},
      {{"brindlet"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    // The lists with one entry or none have no args[1] to print, so the size is tested before
    // indexing.
    EXPECT_EQ(is_fresh_game_launch(c.args, now), c.fresh) << (c.args.size() > 1 ? c.args[1] : "");
  }
}

TEST(AccountLink, MatchesWithTrailingSlashesOnly) {
  struct Case {
    const char* arg;
    bool match;
  } cases[] = {
      {"brindlet://account", true},    {"brindlet://account/", true},  {"brindlet://account///", true},
      {"brindlet://account/x", false}, {"BRINDLET://account", false},  {"brindlet://account?x=1", false},
      {"brindlet://accounts", false},  {" brindlet://account", false}, {"", false},
  };
  for (const auto& c : cases) {
    // Each case gets its own record, since a sign_in_asked raised by one match would still be set
    // when the next case expects false.
    Shared shared("/nowhere/config.json");
    EXPECT_EQ(accept_account_link(shared, {"brindlet", c.arg}), c.match) << c.arg;
    EXPECT_EQ(shared.account.sign_in_asked.load(), c.match) << c.arg;
  }
}

TEST(SecondInstance, ShowsTheMainWindowAndSendsTheLinkToMain) {
  auto shared = std::make_shared<Shared>("/nowhere/config.json");
  RecordingEventSender events;
  int shown = 0;
  auto show = [&] { ++shown; };

  on_second_instance(shared, events, show, {"brindlet"});
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(events.events().empty());

  // The trailing slash still matches, so this launch shows the window and sends one event, whose
  // payload is the JSON text null.
  on_second_instance(shared, events, show, {"brindlet", "brindlet://account/"});
  EXPECT_EQ(shown, 2);
  ASSERT_EQ(events.events().size(), 1u);
  EXPECT_EQ(events.events()[0].window, "main");
  EXPECT_EQ(events.events()[0].name, "account_asked_for");
  EXPECT_EQ(events.events()[0].payload, "null");

  // A fresh game launch is ignored entirely, the link with it.
  shared->account.sign_in_asked = false;
  // on_second_instance takes no time argument, so the launch time must come from the system clock,
  // in whole seconds, to fall within the sixty allowed.
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  on_second_instance(shared, events, show,
                     {"brindlet", "--with-game=" + std::to_string(now.count()), "brindlet://account"});
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(events.events().size(), 1u);
  EXPECT_FALSE(shared->account.sign_in_asked.load());

  // Before the state exists the window still shows; the link is not looked at.
  on_second_instance(nullptr, events, show, {"brindlet", "brindlet://account"});
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(events.events().size(), 1u);
}

}  // namespace
}  // namespace brindlet
