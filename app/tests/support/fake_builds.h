// A builds store for the price check's tests, behind the builds seam: the
// builds as plain records under a lock of the builds store's rank, saved as
// a small JSON file through the store writer, with the change steps of a
// real store (copy, change, save, swap).
//
// Its gear-entry choice stands in for the builds subsystem's: one entry per
// slot, taking the items of one class; a wanted line is met when one of the
// item's mod lines is that very text; among candidates the one whose slot
// wears this item wins, then the higher share of met lines, then the higher
// count, then a later entry whose slot is free over an earlier one in use.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/guarded.h"
#include "base/json.h"
#include "base/store_file.h"
#include "settings/settings_part.h"
#include "trade/builds_seam.h"
#include "trade/price_past.h"

namespace brindlet::testing {

struct FakeGear {
  GearSlot slot = GearSlot::ring1;
  std::string item_class;
  std::vector<std::string> wanted;
};

class FakeBuild final : public EditableBuild {
 public:
  std::uint64_t id = 1;
  std::string title = "Stormcaller";
  std::vector<std::string> stages = {"Campaign"};
  std::size_t current = 0;
  std::vector<FakeGear> gear;  // of the current stage
  std::map<GearSlot, Item> worn_items;
  // The pool of the last gear-entry choice, shared by every copy.
  std::shared_ptr<std::atomic<const ModPool*>> last_pool = std::make_shared<std::atomic<const ModPool*>>(nullptr);

  std::string_view name() const override { return title; }
  std::vector<std::string_view> stage_names() const override { return {stages.begin(), stages.end()}; }
  std::size_t stage() const override { return current; }
  const Item* worn(GearSlot slot) const override {
    auto it = worn_items.find(slot);
    return it == worn_items.end() ? nullptr : &it->second;
  }
  void set_worn(GearSlot slot, std::optional<Item> item) override {
    if (item) {
      worn_items[slot] = std::move(*item);
    } else {
      worn_items.erase(slot);
    }
  }

  std::optional<SlotFit> slot_table(const Item& item, const ModPool* pool) const override {
    last_pool->store(pool);
    if (!item.item_class || current >= stages.size()) return std::nullopt;
    std::optional<SlotFit> best;
    for (const FakeGear& entry : gear) {
      if (entry.item_class != *item.item_class) continue;
      SlotFit fit{entry.slot, entry.wanted, {}, 0, entry.wanted.size()};
      for (const std::string& line : entry.wanted) {
        bool met = false;
        for (const auto& mod : item.mods) {
          for (const auto& l : mod.lines) met = met || l == line;
        }
        fit.met.push_back(met);
        fit.have += met ? 1 : 0;
      }
      if (!best || preferred(fit, *best, item)) best = std::move(fit);
    }
    return best;
  }

 private:
  bool wears(GearSlot slot, const Item& item) const {
    const Item* on = worn(slot);
    return on && item_eq(*on, item);
  }
  static std::uint64_t percent(const SlotFit& fit) { return fit.have * 100 / (fit.of == 0 ? 1 : fit.of); }
  bool preferred(const SlotFit& later, const SlotFit& best, const Item& item) const {
    if (wears(later.slot, item) != wears(best.slot, item)) return wears(later.slot, item);
    if (percent(later) != percent(best)) return percent(later) > percent(best);
    if (later.have != best.have) return later.have > best.have;
    return !worn(later.slot) && worn(best.slot);
  }
};

class FakeBuildsStore final : public BuildsSeam {
 public:
  struct Document {
    std::optional<std::uint64_t> active;
    std::vector<FakeBuild> builds;
    // builds.json; none: it was unreadable at start and is never written.
    std::optional<std::filesystem::path> path;
  };

  explicit FakeBuildsStore(Document document) : document_(std::move(document), kBuildsStoreRank, "builds_store") {}

  std::shared_ptr<const FitBuild> active_build() override {
    return document_.with([](const Document& d) -> std::shared_ptr<const FitBuild> {
      for (const FakeBuild& b : d.builds) {
        if (d.active && b.id == *d.active) return std::make_shared<FakeBuild>(b);
      }
      return nullptr;
    });
  }

  std::optional<std::uint64_t> active_id() override {
    return document_.with([](const Document& d) { return d.active; });
  }

  Result<void> change_build(std::uint64_t id, const std::function<void(EditableBuild&)>& change) override {
    return document_.with([&](Document& d) -> Result<void> {
      if (!d.path) return fail(std::string(kBuildsUnreadableText));
      Document copy = d;
      FakeBuild* build = nullptr;
      for (FakeBuild& b : copy.builds) {
        if (b.id == id) build = &b;
      }
      if (!build) return fail(std::string(kBuildGoneText));
      change(*build);
      if (write_store_bytes(*copy.path, file_text(copy), "json.new", false)) {
        return fail(std::string(kBuildsNotSavedText));
      }
      d = std::move(copy);
      return {};
    });
  }

  Document document() {
    return document_.with([](const Document& d) { return d; });
  }

  // What the file holds for a document: each build's worn items by slot,
  // as the items' names.
  static std::string file_text(const Document& d) {
    Json builds = Json::array();
    for (const FakeBuild& b : d.builds) {
      Json worn = Json::object();
      for (const auto& [slot, item] : b.worn_items) worn[std::string(enum_name(slot))] = item.name;
      builds.push_back(Json{{"id", b.id}, {"worn", worn}});
    }
    return write_json(Json{{"active", d.active ? Json(*d.active) : Json()}, {"all", builds}});
  }

 private:
  Guarded<Document> document_;
};

}  // namespace brindlet::testing
