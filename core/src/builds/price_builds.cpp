/*
 * Lends out copies of stored builds and writes an edited copy back, going into the store through
 * `with`. For reading, the active build is looked up, the fields a fit needs are copied, and a
 * BuildCopy wraps them for the caller to hold. For a change, the whole document is copied, one
 * build in it passes through a BuildCopy and the callback, and the result is saved to the file
 * before it replaces the document in the store.
 */
#include "builds/price_builds.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builds/builds_file.h"
#include "builds/gear_fit.h"

namespace brindlet {

namespace {

// One build as the price check reads and changes it.
class BuildCopy final : public EditableBuild {
 public:
  explicit BuildCopy(Build build) : build_(std::move(build)) {}

  std::string_view name() const override { return build_.name; }
  std::vector<std::string_view> stage_names() const override;
  std::size_t stage() const override { return static_cast<std::size_t>(build_.stage); }
  const Item* worn(GearSlot slot) const override;
  std::optional<SlotFit> slot_table(const Item& item, const ModPool* pool) const override;
  void set_worn(GearSlot slot, std::optional<Item> item) override;

  Build& build() { return build_; }

 private:
  Build build_;
};

// Should two builds share an id, the earlier one wins, as in change_build. The pointer leads into
// `builds.all`, so it must not outlive that list.
const Build* first_build(const Builds& builds, std::uint64_t id) {
  for (const Build& b : builds.all) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

// What a fit reads of a build; its setup stays behind, since every price
// view takes a copy.
Build fit_copy(const Build& stored) {
  // Fields are picked by hand: one that a fit starts to read must be added here, or the copy holds
  // its default.
  Build copy;
  copy.id = stored.id;
  copy.name = stored.name;
  copy.stages = stored.stages;
  copy.stage = stored.stage;
  copy.worn = stored.worn;
  return copy;
}

// The views point into this object's stages, so they must not be kept longer than the BuildCopy.
std::vector<std::string_view> BuildCopy::stage_names() const {
  std::vector<std::string_view> names;
  names.reserve(build_.stages.size());
  for (const Stage& stage : build_.stages) names.push_back(stage.name);
  return names;
}

// The pointer leads into the worn map and must not be used once set_worn has cleared that slot.
const Item* BuildCopy::worn(GearSlot slot) const {
  auto it = build_.worn.find(slot);
  return it == build_.worn.end() ? nullptr : &it->second;
}

std::optional<SlotFit> BuildCopy::slot_table(const Item& item, const ModPool* pool) const {
  std::optional<GearChoice> choice = pob_slot_table(build_, item, pool);
  if (!choice) return std::nullopt;
  return SlotFit{choice->gear->slot, choice->gear->mods, std::move(choice->fit.met), choice->fit.have, choice->fit.of};
}

// No item means the slot is emptied; emptying a slot that holds nothing changes nothing.
void BuildCopy::set_worn(GearSlot slot, std::optional<Item> item) {
  if (item) {
    build_.worn[slot] = std::move(*item);
  } else {
    build_.worn.erase(slot);
  }
}

}  // namespace

std::shared_ptr<const FitBuild> PriceBuilds::active_build() {
  std::optional<Build> copy = part_.builds_store.with([](const BuildsStore& store) -> std::optional<Build> {
    const Builds& builds = store.document;
    // An active id that no build has ends like no active id at all: the caller gets null.
    const Build* active = builds.active ? first_build(builds, *builds.active) : nullptr;
    if (!active) return std::nullopt;
    return fit_copy(*active);
  });
  if (!copy) return nullptr;
  return std::make_shared<BuildCopy>(std::move(*copy));
}

std::optional<std::uint64_t> PriceBuilds::active_id() {
  return part_.builds_store.with([](const BuildsStore& store) { return store.document.active; });
}

Result<void> PriceBuilds::change_build(std::uint64_t id, const std::function<void(EditableBuild&)>& change) {
  return part_.builds_store.with([&](BuildsStore& store) -> Result<void> {
    if (!store.file) return fail(std::string(kBuildsUnreadableText));
    // Edits go to this copy, so an early return leaves the stored document as it was.
    Builds copy = store.document;
    Build* stored = nullptr;
    for (Build& b : copy.all) {
      if (b.id == id) {
        stored = &b;
        break;
      }
    }
    if (!stored) return fail(std::string(kBuildGoneText));
    // Until the move back below, the entry in `copy` is moved-from and must not be read.
    BuildCopy editable(std::move(*stored));
    change(editable);
    *stored = std::move(editable.build());
    // A true result means the save failed. Swapping comes after it, so memory never runs ahead of
    // the file.
    if (save_builds(*store.file, copy)) return fail(std::string(kBuildsNotSavedText));
    store.document = std::move(copy);
    // The whole document was written, so nothing is owed any more.
    store.rewrite_owed = false;
    return {};
  });
}

}  // namespace brindlet
