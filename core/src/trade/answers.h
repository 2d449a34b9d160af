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
#include <system_error>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace brindlet {

struct ApiErrorBody {
  std::int64_t code = 0;
  std::string message;

  bool operator==(const ApiErrorBody&) const = default;
};

// Every answer reader answers a Result: the site's own error is a `player`
// error with the site's message and, as its code, the site's error code in
// trade_site_category(); an answer that could not be read is `unreadable`,
// with the reader's description, never shown to the player.
template <class T>
using AnswerResult = Result<T>;

inline constexpr std::string_view kUnreadableAnswerText = "Its answer can't be read. Try again later.";

// The error codes of the trade site's error answers.
const std::error_category& trade_site_category();

// The error of the site's error answer.
Error site_error(ApiErrorBody body);
// The site's error answer an error carries, if it is one.
std::optional<ApiErrorBody> site_error_body(const Error& error);

// The error of an answer that could not be read as what it should be,
// whatever kind the reader gave it.
Error unreadable_answer(Error error);

// What the player is shown for a reader's error: the site's message, else
// kUnreadableAnswerText.
std::string answer_player_text(const Error& error);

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

}  // namespace brindlet
