// The price check's builds over the builds store: the active build's copy
// that the price view marks its checks against, and the change step by
// which the price window records a worn item in builds.json.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "builds/builds_part.h"
#include "trade/builds_seam.h"

namespace brindlet {

// The seam over `Shared::builds`; the part outlives every caller. The
// builds it hands out are copies, read afterwards with no lock; their
// gear-entry choice is pob_slot_table.
class PriceBuilds final : public BuildsSeam {
 public:
  explicit PriceBuilds(BuildsPart& part) : part_(part) {}

  std::shared_ptr<const FitBuild> active_build() override;
  std::optional<std::uint64_t> active_id() override;
  // The builds change's steps (refuse when unread, copy, change, write the
  // whole document, swap), without its events: the caller sends them.
  Result<void> change_build(std::uint64_t id, const std::function<void(EditableBuild&)>& change) override;

 private:
  BuildsPart& part_;
};

}  // namespace brindlet
