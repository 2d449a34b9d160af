// Registering, replacing and releasing one game-time shortcut, and the busy
// flag it leaves.
#include <gtest/gtest.h>

#include "helper/engine.h"
#include "support/fake_shell.h"

#include <cmath>
#include <set>

namespace brindlet {
namespace {

// One call of `rebind_shortcut` and all that must be seen after it. `busy` and `held` are
// separate, because a released key can leave both false and a refused one sets only `busy`.
struct Step {
  std::optional<std::string> wanted;
  std::vector<std::string> registered;    // registration calls made by this step
  std::vector<std::string> unregistered;  // release calls made by this step
  bool busy;
  bool held;  // the slot holds its key
};

// The steps of a case share one shell, flag and slot, so each starts from what the one before left
// behind and their order matters.
struct Case {
  const char* name;
  std::set<std::string> refused;
  std::vector<Step> steps;
};

// The refused case shows what the slot remembers. The first step tries the key and fails; the
// second wants the same text and makes no call. Wanting nothing forgets the text but leaves `busy`
// true, so the fourth step tries again.
TEST(RebindShortcut, HoldsReplacesAndReleasesTheKey) {
  const std::vector<Case> cases = {
      {"nothing wanted, nothing done", {}, {{std::nullopt, {}, {}, false, false}}},
      {"registered once while the same text stays wanted",
       {},
       {{"Ctrl+D", {"Ctrl+D"}, {}, false, true}, {"Ctrl+D", {}, {}, false, true}}},
      {"a changed key: the old one goes, the new one comes, in one step",
       {},
       {{"Ctrl+D", {"Ctrl+D"}, {}, false, true}, {"Ctrl+E", {"Ctrl+E"}, {"Ctrl+D"}, false, true}}},
      {"no longer wanted: released, the busy flag keeps its value",
       {},
       {{"Ctrl+D", {"Ctrl+D"}, {}, false, true}, {std::nullopt, {}, {"Ctrl+D"}, false, false}}},
      {"a key another program holds: busy, not tried again while wanted, nothing to release",
       {"Ctrl+D"},
       {{"Ctrl+D", {"Ctrl+D"}, {}, true, false},
        {"Ctrl+D", {}, {}, true, false},
        {std::nullopt, {}, {}, true, false},
        {"Ctrl+D", {"Ctrl+D"}, {}, true, false}}},
      {"a text that names no key: busy without asking the desktop",
       {},
       {{"Ctrl+Nope", {}, {}, true, false}, {"Ctrl+E", {"Ctrl+E"}, {}, false, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeShell shell;
    shell.refused = c.refused;
    std::atomic<bool> busy{false};
    GameShortcutSlot slot;
    int pressed = 0;
    for (const Step& step : c.steps) {
      // The shell's lists grow over the whole case; the sizes taken before the call mark where
      // this step's own entries begin. Refused attempts are in the list too.
      const std::size_t reg_before = shell.registered.size(), unreg_before = shell.unregistered.size();
      rebind_shortcut(shell, busy, slot, step.wanted, [&] { ++pressed; });
      EXPECT_EQ(std::vector<std::string>(shell.registered.begin() + reg_before, shell.registered.end()),
                step.registered);
      EXPECT_EQ(std::vector<std::string>(shell.unregistered.begin() + unreg_before, shell.unregistered.end()),
                step.unregistered);
      EXPECT_EQ(busy.load(), step.busy);
      EXPECT_EQ(slot.registered, step.held);
    }
  }
}

TEST(RebindShortcut, TheRegisteredHandlerRunsTheShortcut) {
  FakeShell shell;
  // Starts as true so that the check below proves a successful registration clears it.
  std::atomic<bool> busy{true};
  GameShortcutSlot slot;
  int pressed = 0;
  rebind_shortcut(shell, busy, slot, std::string("Ctrl+Shift+N"), [&] { ++pressed; });
  EXPECT_FALSE(busy.load());
  ASSERT_TRUE(shell.handlers.count("Ctrl+Shift+N"));
  shell.handlers["Ctrl+Shift+N"]();
  EXPECT_EQ(pressed, 1);
}

// The key goes out as a decimal number with its modifier bits still in it: 0x231 is 561. A whole
// value keeps its fraction (1.0), NaN becomes `null`, a quote in an id is escaped and a non-ASCII
// name passes unchanged.
TEST(FiredPayload, KeysInOrderAndTheShortestValue) {
  EXPECT_EQ(fired_payload(Fired{"a", "Life", 0.25, 49, RuleMode::both, Sound::bell}),
            R"({"rule_id":"a","rule_name":"Life","mode":"both","sound":"bell","key":49,"value":0.25})");
  EXPECT_EQ(fired_payload(Fired{"q\"", "Ü", 1.0, 0x231, RuleMode::auto_press, Sound::coin}),
            R"({"rule_id":"q\"","rule_name":"Ü","mode":"auto_press","sound":"coin","key":561,"value":1.0})");
  EXPECT_EQ(fired_payload(Fired{"n", "n", std::nan(""), 1, RuleMode::alert_only, Sound::chime}),
            R"({"rule_id":"n","rule_name":"n","mode":"alert_only","sound":"chime","key":1,"value":null})");
}

}  // namespace
}  // namespace brindlet
