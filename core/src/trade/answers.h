// Reading the trade site's answers: its error answer, which any answer may
// be, and the answer of a search.
//
// An error answer is told by its content, never by the HTTP status. Every
// answer is read strictly: one JSON value, a key given twice is unreadable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace brindlet::price {

struct ApiErrorBody {
  std::int64_t code = 0;
  std::string message;

  bool operator==(const ApiErrorBody&) const = default;
};

// The error of every answer reader: the site's own error, or an answer that
// could not be read (with the reader's description, never shown to the player).
struct AnswerError {
  enum class Kind { site, unreadable };
  Kind kind = Kind::unreadable;
  ApiErrorBody site;        // for `site`
  std::string description;  // for `unreadable`

  static AnswerError unreadable(std::string text) { return {Kind::unreadable, {}, std::move(text)}; }
  // What the player is shown.
  std::string player_text() const;
};

inline constexpr std::string_view kUnreadableAnswerText = "Its answer can't be read. Try again later.";

template <class T>
using AnswerResult = std::variant<T, AnswerError>;

// The site's error in an already parsed answer, if it is one.
std::optional<ApiErrorBody> read_api_error(const Json& answer);
std::optional<ApiErrorBody> read_api_error(std::string_view text);

// Parses an answer strictly and tells the site's error apart; the value when
// it is neither an error answer nor unreadable.
AnswerResult<Json> parse_answer(std::string_view text);

struct SearchResult {
  std::string id;
  std::vector<std::string> result;
  std::uint32_t total = 0;

  bool operator==(const SearchResult&) const = default;
};

AnswerResult<SearchResult> read_search_answer(std::string_view text);

}  // namespace brindlet::price
