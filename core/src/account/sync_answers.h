// What the maker's service answers to the three sync functions: what the
// account holds of each kind ("sync:status"), whether a push was stored
// ("sync:push") and the body of one kind ("sync:pull").
//
// The answers arrive as parsed values; a key given twice is refused by the
// parse itself (Duplicates::refuse), so the readers only check shapes.
// Numbers may come as unsigned, signed or fractional JSON numbers: each is
// taken as a 64-bit float and turned into an unsigned 64-bit integer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "account/sync_kind.h"
#include "base/json.h"
#include "base/result.h"

namespace brindlet::account {

// What the account holds of one kind.
struct Row {
  SyncKind kind = SyncKind::settings;
  std::uint64_t version = 0;
  std::uint64_t changed = 0;  // seconds since 1970 on the service's clock

  bool operator==(const Row&) const = default;
};

// The value of a "sync:status" answer: the rows in answer order.
struct Looked {
  std::vector<Row> synced;
};

// The value of a "sync:push" answer.
struct Pushed {
  bool saved = false;
  std::uint64_t version = 0;

  bool operator==(const Pushed&) const = default;
};

// The value of a "sync:pull" answer.
struct Pulled {
  std::string body;
  std::uint64_t version = 0;

  bool operator==(const Pulled&) const = default;
};

// A JSON number as the service's counters are read: negative and NaN give
// 0, beyond the range the largest value, fractions cut off. Not a number:
// none.
std::optional<std::uint64_t> service_count(const Json& value);

// An object with "synced" an array of rows. A row is an object with
// "kind", "version" and "changed" (other members skipped) or an array of
// exactly those three; "changed" is given in milliseconds. Any row that
// does not read makes the whole answer unreadable.
Result<Looked> read_looked(const Json& value);

// An object with "saved" and "version", or the array [saved, version].
Result<Pushed> read_pushed(const Json& value);

// An object with "body" (text) and "version", or the array [body, version].
Result<Pulled> read_pulled(const Json& value);

// The first row of the kind, the one the sync goes by; null when none.
const Row* first_row(const Looked& looked, SyncKind kind);

}  // namespace brindlet::account

namespace brindlet::account {

// The arguments of "sync:push": the version replaced, the body text, this
// PC's change time in milliseconds on the service's clock and the kind's
// name. Both numbers go as floats, as the service reads them.
Json push_arguments(SyncKind kind, std::string_view body, std::uint64_t base, std::uint64_t changed_ms);

// The arguments of "sync:pull": the kind's name.
Json pull_arguments(SyncKind kind);

}  // namespace brindlet::account
