/*
 * Works out how an item fits a build and writes the result as JSON. build_fit takes the gear entry
 * and the worn item from the FitBuild and copies what it needs into a BuildFit, which owns its
 * strings and so can outlive the build; write_build_fit_field later writes it.
 */
#include "trade/build_fit.h"

#include "trade/price_past.h"

namespace brindlet {

std::string current_stage_name(const FitBuild& build) {
  std::vector<std::string_view> names = build.stage_names();
  const std::size_t stage = build.stage();
  return stage < names.size() ? std::string(names[stage]) : std::string();
}

void write_gear_slot(JsonWriter& w, GearSlot slot) { write_as(w, slot); }

void write_mod_marks(JsonWriter& w, const std::vector<ModMark>& marks) {
  w.key("mods");
  w.begin_array();
  for (const ModMark& mark : marks) {
    w.begin_object();
    write_field(w, "text", mark.text);
    write_field(w, "met", mark.met);
    w.end_object();
  }
  w.end_array();
}

void write_build_fit_field(JsonWriter& w, const std::optional<BuildFit>& fit) {
  w.key("build");
  // The key is already written, so a value must follow even without a fit.
  if (!fit) {
    w.null();
    return;
  }
  w.begin_object();
  write_field(w, "build", fit->build);
  write_field(w, "stage", fit->stage);
  w.key("slot");
  write_gear_slot(w, fit->slot);
  write_mod_marks(w, fit->mods);
  write_field(w, "have", fit->have);
  write_field(w, "of", fit->of);
  write_field(w, "worn", fit->worn);
  w.end_object();
}

std::optional<BuildFit> build_fit(const FitBuild& build, const Item& item, const ModPool* pool) {
  std::optional<SlotFit> table = build.slot_table(item, pool);
  if (!table) return std::nullopt;
  const Item* worn = build.worn(table->slot);
  const bool worn_here = worn && item_eq(*worn, item);
  // An item that meets no wanted line is still kept when it is the one worn there.
  if (table->have == 0 && !worn_here) return std::nullopt;
  BuildFit fit;
  fit.build = std::string(build.name());
  fit.stage = current_stage_name(build);
  fit.slot = table->slot;
  fit.mods.reserve(table->wanted.size());
  for (std::size_t i = 0; i < table->wanted.size(); ++i) {
    // A missing flag counts as not met: three wanted lines with two flags leave the third unmet.
    fit.mods.push_back(ModMark{table->wanted[i], i < table->met.size() && table->met[i]});
  }
  fit.have = table->have;
  fit.of = table->of;
  fit.worn = worn_here;
  return fit;
}

}  // namespace brindlet
