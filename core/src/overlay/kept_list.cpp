/*
 * Shared helpers for saving a kept list and numbering its entries.
 */
#include "overlay/kept_list.h"

#include <limits>

#include "base/json_store.h"
#include "base/store_file.h"

namespace brindlet {

Result<void> write_list_file(const std::filesystem::path& file, std::string_view bytes) {
  // A truthy result from write_store_bytes means failure here.
  if (write_store_bytes(file, bytes, kNewJson, /*create_folder=*/false)) return fail(std::string(kListNotSavedText));
  return {};
}

std::optional<std::uint64_t> draw_number(std::uint64_t& last) {
  // Checked before the increment, which would wrap to 0.
  if (last == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
  return ++last;
}

std::string next_id_text(std::uint64_t id) { return std::to_string(id); }

}  // namespace brindlet
