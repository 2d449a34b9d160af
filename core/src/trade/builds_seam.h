// The price check's way into the builds store: the copy of the active build
// that a price view marks its checks against, and the one change step by
// which the price window records a worn item.
//
// The builds subsystem implements `BuildsSeam` over its store (builds.json
// under the builds store's lock, rank 20, kBuildsStoreRank); every method
// takes that lock itself and lets go of it before it returns, so a caller
// holds no lock of rank 20 or above when it calls (no data lock at all, in
// practice) and sends its events after the call. Setup installs the store's
// (builds/price_builds.h); without it `NoBuilds` stands: no build is ever
// active.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "trade/build_fit.h"

namespace brindlet {

// The texts of a builds change that fails; the store's document and
// builds.json stay as they were.
inline constexpr std::string_view kBuildsUnreadableText =
    "Your builds can't be read, so nothing is changed. Restart the app.";
inline constexpr std::string_view kBuildGoneText = "This build isn't here anymore.";
inline constexpr std::string_view kBuildsNotSavedText =
    "Your changes couldn't be saved. Check that your disk isn't full, then try again.";

class BuildsSeam {
 public:
  virtual ~BuildsSeam() = default;

  // A copy of the active build; null when no build is active or the active
  // id names no build.
  virtual std::shared_ptr<const FitBuild> active_build() = 0;

  // The id of the active build; none when no build is active.
  virtual std::optional<std::uint64_t> active_id() = 0;

  // change_build: under the store's lock, fails with kBuildsUnreadableText
  // when builds.json was unreadable at start, with kBuildGoneText when no
  // build has the id; otherwise runs `change` on a copy of the build, saves
  // the copied document and, only when the save succeeded, puts it in the
  // store's place (else kBuildsNotSavedText). The caller sends "builds" and
  // redraws after a success; a change that leaves the build as it was is
  // still saved.
  virtual Result<void> change_build(std::uint64_t id, const std::function<void(EditableBuild&)>& change) = 0;
};

// The seam without a builds store.
class NoBuilds final : public BuildsSeam {
 public:
  std::shared_ptr<const FitBuild> active_build() override { return nullptr; }
  std::optional<std::uint64_t> active_id() override { return std::nullopt; }
  Result<void> change_build(std::uint64_t, const std::function<void(EditableBuild&)>&) override {
    return fail(std::string(kBuildGoneText));
  }
};

}  // namespace brindlet
