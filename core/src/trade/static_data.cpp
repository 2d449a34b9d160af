/*
 * Reads the leagues and currencies answers and tells whether a file is recent. An answer goes from
 * text to JSON, with the site's error told apart, then into the Raw records, and from there into
 * the plain list or map that callers get. A failure at either step is returned as the error, never
 * as a partial list.
 */
#include "trade/static_data.h"

#include <chrono>
#include <optional>
#include <system_error>
#include <utility>

#include "base/json_record.h"
#include "trade/answers.h"

namespace brindlet {
namespace {

struct RawLeague {
  std::string id;
  std::string realm;  // empty when the answer gives none
};

struct RawLeagues {
  std::vector<RawLeague> result;
};

struct RawCurrency {
  std::string id;
  std::string text;
  std::optional<std::string> image;
};

struct RawCurrencyGroup {
  std::vector<RawCurrency> entries;
};

struct RawCurrencies {
  std::vector<RawCurrencyGroup> result;
};

}  // namespace

// The unnamed namespace is closed for these, since a specialisation must stand in a namespace that
// encloses its template. They must also come before the readers that use them.
template <>
struct JsonFields<RawLeague> {
  static constexpr std::string_view name = "RawLeague";
  // "realm" is not required, so a league without one does not fail the whole answer; its empty
  // realm drops it later.
  static constexpr auto fields =
      std::make_tuple(json_required("id", &RawLeague::id), json_field("realm", &RawLeague::realm));
};
template <>
struct JsonFields<RawLeagues> {
  static constexpr std::string_view name = "RawLeagues";
  static constexpr auto fields = std::make_tuple(json_required("result", &RawLeagues::result));
};
template <>
struct JsonFields<RawCurrency> {
  static constexpr std::string_view name = "RawCurrency";
  static constexpr bool exact_array = true;
  static constexpr auto fields =
      std::make_tuple(json_required("id", &RawCurrency::id), json_required("text", &RawCurrency::text),
                      json_field("image", &RawCurrency::image));
};
template <>
struct JsonFields<RawCurrencyGroup> {
  static constexpr std::string_view name = "RawCurrencyGroup";
  static constexpr auto fields = std::make_tuple(json_required("entries", &RawCurrencyGroup::entries));
};
template <>
struct JsonFields<RawCurrencies> {
  static constexpr std::string_view name = "RawCurrencies";
  static constexpr auto fields = std::make_tuple(json_required("result", &RawCurrencies::result));
};

namespace {

// The answer as T, after the site's error answer was told apart.
template <class T>
Result<T> read_answer(std::string_view text) {
  auto answer = parse_answer(text);
  if (!answer) return std::move(answer).take_error();
  auto record = read_as<T>(*answer);
  // The JSON was sound but did not fit T; the reader's error is carried inside the
  // unreadable-answer error.
  if (!record) return unreadable_answer(std::move(record).take_error());
  return std::move(*record);
}

// "/gen/a.png" is put right behind kImageOrigin, which has no slash at its end. The path's own
// leading slash is therefore part of the test.
std::optional<std::string> picture_of(const std::optional<std::string>& path) {
  if (!path || !path->starts_with("/gen/")) return std::nullopt;
  return std::string(kImageOrigin) + *path;
}

}  // namespace

Result<std::vector<std::string>> read_leagues(std::string_view text) {
  auto leagues = read_answer<RawLeagues>(text);
  if (!leagues) return std::move(leagues).take_error();
  std::vector<std::string> names;
  for (auto& league : leagues->result) {
    if (league.realm == "poe2") names.push_back(std::move(league.id));
  }
  return names;
}

Result<CurrencyMap> read_currencies(std::string_view text) {
  auto currencies = read_answer<RawCurrencies>(text);
  if (!currencies) return std::move(currencies).take_error();
  CurrencyMap map;
  for (auto& group : currencies->result) {
    for (auto& entry : group.entries) {
      // Groups are flattened into one map, so an id repeated in a later group also replaces the
      // earlier entry.
      map.insert_or_assign(std::move(entry.id), Currency{std::move(entry.text), picture_of(entry.image)});
    }
  }
  return map;
}

bool file_is_fresh(const std::filesystem::path& path) {
  std::error_code error;
  // With the error code a missing file is reported here instead of thrown.
  const auto last = std::filesystem::last_write_time(path, error);
  if (error) return false;
  const auto now = std::filesystem::file_time_type::clock::now();
  // A time in the future would give a negative age, which is below 24 hours, so it is ruled out
  // first. An age of exactly 24 hours is no longer fresh.
  return now >= last && now - last < std::chrono::hours(24);
}

}  // namespace brindlet
