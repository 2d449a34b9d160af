#include "support/test_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet::testing {
namespace {

// Sets BRINDLET_REQUIRE_SHARED_DATA for one case and puts the run's own
// value back after it.
class RequireSharedData {
 public:
  explicit RequireSharedData(const char* value) {
    if (const char* old = std::getenv(kName)) old_ = old;
    if (value != nullptr) {
      setenv(kName, value, 1);
    } else {
      unsetenv(kName);
    }
  }
  ~RequireSharedData() {
    if (old_) {
      setenv(kName, old_->c_str(), 1);
    } else {
      unsetenv(kName);
    }
  }
  RequireSharedData(const RequireSharedData&) = delete;
  RequireSharedData& operator=(const RequireSharedData&) = delete;

 private:
  static constexpr const char* kName = "BRINDLET_REQUIRE_SHARED_DATA";
  std::optional<std::string> old_;
};

TEST(SharedDataState, RunsWithTheFolderSkipsWithoutItAndFailsWhereEveryTestMustRun) {
  TempFolder here;
  const auto missing = here.path() / "shared" / "data";
  struct Case {
    const char* required;
    bool present;
    SharedData state;
  };
  const Case cases[] = {
      {nullptr, true, SharedData::present}, {"1", true, SharedData::present}, {nullptr, false, SharedData::skip},
      {"0", false, SharedData::skip},       {"", false, SharedData::skip},    {"1", false, SharedData::fail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.required ? c.required : "unset") + (c.present ? ", present" : ", missing"));
    RequireSharedData required(c.required);
    EXPECT_EQ(shared_data_state(c.present ? here.path() : missing), c.state);
  }
}

// A plain file where the folder should be is no data folder.
TEST(SharedDataState, AFileIsNoFolder) {
  TempFolder here;
  const auto file = here.path() / "data";
  write_file(file, "not a folder");
  RequireSharedData required(nullptr);
  EXPECT_EQ(shared_data_state(file), SharedData::skip);
}

// The repository's own test data is always in the tests' data folder, with
// or without the shared data beside the checkout.
TEST(TestDataFolder, HoldsTheRepositorysOwnData) {
  for (const char* name :
       {"SOURCES.md", "logs/FullCampaign-Client.txt", "trade2/samples/ee2/fetch-standard-7-items.json",
        "names/de/stats.ndjson", "names/LICENSE"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(BRINDLET_TEST_DATA) / name)) << name;
  }
}

}  // namespace
}  // namespace brindlet::testing
