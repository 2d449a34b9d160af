/*
 * Placements are read from JSON text in two accepted forms, an object with named keys or a bare
 * pair, and written back in the object form. Text that fits neither form gives no placement at
 * all, never a partly filled one. Whether the area is usable is a separate question, put to
 * has_area.
 */
#include "shell/window_placement.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "base/store_file.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

TEST(WindowPlacement, ReadsBothFormsAndRefusesTheRest) {
  // The process id keeps test processes running at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("placement-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path file = dir / "window.json";
  struct Case {
    const char* text;
    std::optional<Placement> want;
  } cases[] = {
      {R"({"area":[100,80,1220,940],"maximized":false})", Placement{{100, 80, 1220, 940}, false}},
      {R"({"maximized":true,"area":[-5,0,10,20],"other":1})", Placement{{-5, 0, 10, 20}, true}},
      {R"([[1,2,3,4],true])", Placement{{1, 2, 3, 4}, true}},
      {R"({"area":[10,10,500,400]})", std::nullopt},
      {R"({"area":[10,10,500],"maximized":false})", std::nullopt},
      {R"({"area":[10,10,500,400,1],"maximized":false})", std::nullopt},
      {R"({"area":[10,10,500,4000000000],"maximized":false})", std::nullopt},
      {R"({"area":[10,10,500.5,400],"maximized":false})", std::nullopt},
      {R"({"area":[10,10,500,400],"maximized":"no"})", std::nullopt},
      {"not json", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // read_placement opens the file.
    std::ofstream(file, std::ios::trunc) << c.text;
    EXPECT_EQ(read_placement(file), c.want) << c.text;
  }
  EXPECT_FALSE(read_placement(dir / "missing.json"));

  ASSERT_TRUE(write_placement(file, Placement{{100, 80, 1220, 940}, true}));
  EXPECT_EQ(read_file_bytes(file).value(), R"({"area":[100,80,1220,940],"maximized":true})");
  EXPECT_EQ(placement_path(dir / "config.json"), dir / "window.json");
  fs::remove_all(dir);
}

TEST(WindowPlacement, AnEmptyOrInvertedAreaIsNoArea) {
  EXPECT_TRUE((Placement{{0, 0, 1, 1}, false}).has_area());
  EXPECT_FALSE((Placement{{0, 0, 0, 0}, true}).has_area());
  // The four numbers are edges, not a size: the right edge 5 lies left of the left edge 10.
  EXPECT_FALSE((Placement{{10, 0, 5, 20}, false}).has_area());
  EXPECT_FALSE((Placement{{0, 10, 20, 10}, false}).has_area());
  EXPECT_FALSE((Placement{{}, false}).has_area());
}

}  // namespace
}  // namespace brindlet
