/*
 * Writes a small record to a folder of its own and compares the files byte for byte, once indented
 * and once compact. The steps build on each other: the first write creates the folder, the second
 * needs it, and the last must fail because it has been removed.
 */
#include "base/json_store.h"
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace brindlet {
namespace {

namespace fs = std::filesystem;

struct Placement {
  std::string name;
  double x = 0;
  std::vector<std::string> targets;
  std::optional<std::uint32_t> hidden;
};

}  // namespace

// Stands outside the unnamed namespace, as a specialization must be in a namespace that encloses
// the template, and before the first write that uses it.
template <>
struct JsonFields<Placement> {
  // The name is for the reader's errors; this record is only written.
  [[maybe_unused]] static constexpr std::string_view name = "Placement";
  static constexpr auto fields =
      std::make_tuple(json_field("name", &Placement::name), json_field("x", &Placement::x),
                      json_field("targets", &Placement::targets), json_field("hidden", &Placement::hidden));
};

namespace {

TEST(JsonStore, WritesTheRecordInTheStoresLayout) {
  // The process id keeps test runs at the same time apart; the removal clears what an earlier run
  // may have left.
  fs::path dir = fs::temp_directory_path() / ("brindlet-json-store-" + std::to_string(getpid()));
  fs::remove_all(dir);
  Placement p{"tab\there", 1, {}, std::nullopt};

  // The write answers with an error, so false means success. The final true lets it create the
  // missing folder.
  ASSERT_FALSE(write_json_file(dir / "config.json", p, kTempJson, JsonLayout::indented, true));
  EXPECT_EQ(testing::read_file(dir / "config.json"),
            "{\n  \"name\": \"tab\\there\",\n  \"x\": 1.0,\n  \"targets\": [],\n  \"hidden\": null\n}");
  EXPECT_FALSE(fs::exists(dir / "config.json.tmp"));

  p.targets = {"PathOfExile"};
  p.hidden = 7;
  ASSERT_FALSE(write_json_file(dir / "notes.json", p, kNewJson, JsonLayout::compact, false));
  EXPECT_EQ(testing::read_file(dir / "notes.json"),
            R"({"name":"tab\there","x":1.0,"targets":["PathOfExile"],"hidden":7})");

  // A store without folder creation fails when its folder is gone.
  fs::remove_all(dir);
  // Folder creation is off here, so the failure must be an io error and must not bring the folder
  // back.
  auto failed = write_json_file(dir / "builds.json", p, kNewJson, JsonLayout::compact, false);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->kind, ErrorKind::io);
  EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
}  // namespace brindlet
