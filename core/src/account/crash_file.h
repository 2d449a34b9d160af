// The crash record in crash.json, as the report commands read it: only to
// drop the record whose id the page passes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/json.h"

namespace brindlet::account {

// A crash.json of this many bytes or more is no record.
inline constexpr std::uint64_t kCrashFileBytes = 900000;

// The record's object; nothing for a missing or unreadable file, one of
// kCrashFileBytes or more, or content that is not one JSON object.
std::optional<Json> read_crash_file(const std::filesystem::path& path);

// Whether the record's "event_id" is a string equal to `id`, byte for byte.
bool crash_record_is(const Json& record, std::string_view id);

}  // namespace brindlet::account
