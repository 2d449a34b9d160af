// What the lists that the overlay tools keep in the data folder (the stash
// searches, the notes) have in common: the failures of a change, the one way
// their files are rewritten, and how a new id is answered.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace brindlet {

// The failures of a change; the list and its file stay as they were.
inline constexpr std::string_view kListUnreadText = "This list can't be read, so nothing is changed. Restart the app.";
inline constexpr std::string_view kListNotSavedText =
    "Your changes couldn't be saved. Check that your disk isn't full, then try again.";

// Replaces `file` with `bytes` through "<name>.json.new" beside it, renamed
// over it; fails with kListNotSavedText when the write or the rename failed
// (the temporary file is then removed, the list file left as it was). The
// data folder exists from start-up and is never made here.
Result<void> write_list_file(const std::filesystem::path& file, std::string_view bytes);

// The next number of a list's counter `last` (a new id, or a note
// picture's number), which becomes `last`; none when the counter has no
// number left, and then `last` stays. A hand-edited counter at the top of
// its range would otherwise hand out 0, the id of nothing, and then numbers
// already in use.
std::optional<std::uint64_t> draw_number(std::uint64_t& last);

// A new id as the page receives it: a JSON number in plain decimal digits.
std::string next_id_text(std::uint64_t id);

}  // namespace brindlet
