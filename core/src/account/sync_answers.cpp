/*
 * Checks the sync service's JSON answers and turns them into typed values, and builds the
 * arguments for its push and pull calls. The three public readers return either a complete value
 * or an error. Rows, push answers and pulled bodies share one helper that takes a record by name
 * or by position, and numbers pass through service_count so that they round as on the service.
 */
#include "account/sync_answers.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "base/json_record.h"

namespace brindlet::account {

namespace {

// Gives failures of content the kind `unreadable`.
Error unreadable(std::string text) { return fail(ErrorKind::unreadable, std::move(text)); }

// The members of a record given as an object (by name; others skipped) or
// as an array of exactly their number, in order. Null where a member is
// missing.
Result<std::vector<const Json*>> members(const Json& value, std::initializer_list<std::string_view> names,
                                         std::string_view what) {
  // The pointers lead into `value` and last only as long as it does. On success there is one per
  // name, in the order of `names`, so callers index them by position.
  std::vector<const Json*> out;
  if (value.is_array()) {
    if (value.size() != names.size()) {
      return unreadable("invalid length " + std::to_string(value.size()) + ", expected " + std::string(what));
    }
    for (const Json& element : value) out.push_back(&element);
    return out;
  }
  if (!value.is_object()) return detail::invalid_type(value, what);
  for (std::string_view name : names) {
    auto it = value.find(std::string(name));
    if (it == value.end()) return unreadable("missing field `" + std::string(name) + "`");
    out.push_back(&*it);
  }
  return out;
}

// Negative numbers do not fail here, since service_count turns them into 0; only a value that is
// not a number does.
Result<std::uint64_t> count_member(const Json& value, std::string_view name) {
  if (auto count = service_count(value)) return *count;
  return unreadable(std::string(name) + ": " + detail::invalid_type(value, "a number").text);
}

Result<Row> read_row(const Json& value) {
  auto parts = members(value, {"kind", "version", "changed"}, "a sync row");
  if (!parts) return std::move(parts).take_error();
  auto kind = read_as<SyncKind>(*(*parts)[0]);
  if (!kind) return std::move(kind).take_error();
  auto version = count_member(*(*parts)[1], "version");
  if (!version) return std::move(version).take_error();
  auto changed = count_member(*(*parts)[2], "changed");
  if (!changed) return std::move(changed).take_error();
  // Comes in milliseconds and is kept in whole seconds: 784111777900 becomes 784111777.
  return Row{*kind, *version, *changed / 1000};
}

}  // namespace

std::optional<std::uint64_t> service_count(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  // Through a float, as the service keeps its numbers: a large integer
  // rounds here as it does there.
  const double number = value.get<double>();
  if (std::isnan(number) || number <= 0) return 0;
  // The bound is 2^64, the first double too large for the type. Casting it or more would be
  // undefined, so such values become the maximum. Fractions are cut: 2.9 gives 2.
  if (number >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(number);
}

// Unlike the other records, the status itself must be an object. One bad row refuses the whole
// answer, while an empty list is a valid status.
Result<Looked> read_looked(const Json& value) {
  if (!value.is_object()) return detail::invalid_type(value, "a sync status");
  auto synced = value.find("synced");
  if (synced == value.end()) return unreadable("missing field `synced`");
  if (!synced->is_array()) return detail::invalid_type(*synced, "a list of sync rows");
  Looked looked;
  for (const Json& element : *synced) {
    auto row = read_row(element);
    if (!row) return std::move(row).take_error();
    looked.synced.push_back(*row);
  }
  return looked;
}

// The version is required and returned whether `saved` is true or false.
Result<Pushed> read_pushed(const Json& value) {
  auto parts = members(value, {"saved", "version"}, "a push answer");
  if (!parts) return std::move(parts).take_error();
  if (!(*parts)[0]->is_boolean()) return detail::invalid_type(*(*parts)[0], "a boolean");
  auto version = count_member(*(*parts)[1], "version");
  if (!version) return std::move(version).take_error();
  return Pushed{(*parts)[0]->get<bool>(), *version};
}

// The body stays text here; its content is not parsed or checked.
Result<Pulled> read_pulled(const Json& value) {
  auto parts = members(value, {"body", "version"}, "a pulled body");
  if (!parts) return std::move(parts).take_error();
  if (!(*parts)[0]->is_string()) return detail::invalid_type(*(*parts)[0], "a string");
  auto version = count_member(*(*parts)[1], "version");
  if (!version) return std::move(version).take_error();
  return Pulled{(*parts)[0]->get<std::string>(), *version};
}

// Null when no row has the kind. The pointer leads into `looked`, so it must not outlive it or a
// change to its list. Of repeated rows the first wins.
const Row* first_row(const Looked& looked, SyncKind kind) {
  for (const Row& row : looked.synced) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

}  // namespace brindlet::account

namespace brindlet::account {

// Both numbers go out as doubles, matching how service_count reads them back. The body is sent as
// one JSON string, not as nested JSON, and the time is in milliseconds, unlike the seconds kept in
// a Row.
Json push_arguments(SyncKind kind, std::string_view body, std::uint64_t base, std::uint64_t changed_ms) {
  Json args = Json::object();
  args["base"] = static_cast<double>(base);
  args["body"] = std::string(body);
  args["changed"] = static_cast<double>(changed_ms);
  args["kind"] = std::string(enum_name(kind));
  return args;
}

Json pull_arguments(SyncKind kind) {
  Json args = Json::object();
  args["kind"] = std::string(enum_name(kind));
  return args;
}

}  // namespace brindlet::account
