#include "game/exe_names.h"

#include <gtest/gtest.h>

namespace brindlet {
namespace {

struct CutCase {
  std::string_view name;
  std::string_view cut;
};

TEST(CutExeSuffix, CutsOnlyTheTwoSpellings) {
  const CutCase cases[] = {
      {"PathOfExile.exe", "PathOfExile"},
      {"GAME.EXE", "GAME"},
      {"game.Exe", "game.Exe"},
      {"game.eXE", "game.eXE"},
      {".exe", ""},
      {".EXE", ""},
      {"exe", "exe"},
      {"xe", "xe"},
      {"", ""},
      {"a.exe.exe", "a.exe"},
      {"game.exe ", "game.exe "},
      {"game", "game"},
  };
  for (const CutCase& c : cases) {
    EXPECT_EQ(cut_exe_suffix(c.name), c.cut) << "name: '" << c.name << "'";
  }
}

struct SameCase {
  std::string_view process;
  std::string_view target;
  bool same;
};

TEST(SameExeName, FoldsAsciiOnly) {
  const SameCase cases[] = {
      {"GAME.EXE", "game", true},
      {"GAME", "Game.exe", true},
      {"game.Exe", "game", false},  // ".Exe" stays, so the lengths differ
      {"game.exe", "game.EXE", true},
      {"PathOfExile_x64Steam.exe", "pathofexile_X64STEAM", true},
      {"\xC3\x84Game", "\xC3\xA4Game", false},  // Ä vs ä: not folded
      {"\xC3\x84Game", "\xC3\x84game", true},   // same non-ASCII bytes, ASCII folded
      {"game", "gam", false},
      {"game", "games", false},
      {"gam3", "gamE", false},
      {"@", "`", false},  // the bytes just outside A-Z are not folded
      {"[", "{", false},
      {"Z", "z", true},
      {".exe", "", true},
      {"", "", true},
  };
  for (const SameCase& c : cases) {
    EXPECT_EQ(same_exe_name(c.process, c.target), c.same)
        << "process: '" << c.process << "' target: '" << c.target << "'";
  }
}

TEST(AnyTargetRunning, EmptyListsNeverMatch) {
  EXPECT_FALSE(any_target_running({}, {"game"}));
  EXPECT_FALSE(any_target_running({"game"}, {}));
  EXPECT_FALSE(any_target_running({}, {}));
  EXPECT_FALSE(first_exe_match({}, {"game"}).has_value());
}

TEST(AnyTargetRunning, FindsAMatchAnywhereInTheLists) {
  EXPECT_TRUE(any_target_running({"bash", "systemd", "PathOfExile_x64.exe"}, {"PathOfExile", "PathOfExile_x64"}));
  EXPECT_FALSE(any_target_running({"bash", "PathOfExile_x64.Exe"}, {"PathOfExile_x64"}));
}

TEST(FirstExeMatch, ProcessOrderFirstThenTargetOrder) {
  const std::vector<std::string> processes = {"bash", "TARGET_B.exe", "target_a"};
  const std::vector<std::string> targets = {"target_a", "target_b"};
  std::optional<ExeMatch> match = first_exe_match(processes, targets);
  ASSERT_TRUE(match.has_value());
  // The second process matches the second target; the later process that
  // matches the first target is not reached.
  EXPECT_EQ(match->process, 1u);
  EXPECT_EQ(match->target, 1u);

  // With two targets matching the same process, the earlier target wins.
  match = first_exe_match({"x", "game.exe"}, {"other", "GAME", "game"});
  ASSERT_TRUE(match.has_value());
  EXPECT_EQ(match->process, 1u);
  EXPECT_EQ(match->target, 1u);
}

}  // namespace
}  // namespace brindlet
