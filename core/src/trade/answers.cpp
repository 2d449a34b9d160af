/*
 * Turns the text of a trade site answer into a value or an Error. parse_answer reads the JSON
 * first, then looks for the site's error object, and hands the value on when neither step ends it;
 * read_search_answer builds on that and reads the record. site_error and site_error_body are a
 * pair: the first stores the site's code under trade_site_category(), and the second recognises
 * the error by that category.
 */
#include "trade/answers.h"

#include <limits>

#include "base/json_record.h"

namespace brindlet {

template <>
struct JsonFields<ApiErrorBody> {
  static constexpr std::string_view name = "ApiErrorBody";
  static constexpr auto fields =
      std::make_tuple(json_field("code", &ApiErrorBody::code), json_required("message", &ApiErrorBody::message));
};

template <>
struct JsonFields<SearchResult> {
  static constexpr std::string_view name = "SearchResult";
  static constexpr auto fields =
      std::make_tuple(json_required("id", &SearchResult::id), json_field("result", &SearchResult::result),
                      json_required("total", &SearchResult::total));
};

namespace {

class TradeSiteCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "trade site"; }
  std::string message(int code) const override { return "trade site error " + std::to_string(code); }
};

}  // namespace

// Error categories compare by address, so the one static object here is what lets site_error_body
// recognise codes made by site_error.
const std::error_category& trade_site_category() {
  static const TradeSiteCategory category;
  return category;
}

Error site_error(ApiErrorBody body) {
  // The site's codes are small numbers; one that does not fit an int is
  // kept as none rather than cut.
  const bool fits = body.code >= 0 && body.code <= std::numeric_limits<int>::max();
  return fail(ErrorKind::player, std::move(body.message),
              fits ? std::error_code(static_cast<int>(body.code), trade_site_category()) : std::error_code());
}

std::optional<ApiErrorBody> site_error_body(const Error& error) {
  // The category is tested rather than the code, because an error_code of value 0 tests as false
  // and a site error with code 0 must still count.
  if (error.kind != ErrorKind::player || error.code.category() != trade_site_category()) return std::nullopt;
  return ApiErrorBody{error.code.value(), error.text};
}

Error unreadable_answer(Error error) {
  // Overwriting the kind keeps answer_player_text from showing the reader's own text, which stays
  // in the error.
  error.kind = ErrorKind::unreadable;
  return error;
}

std::string answer_player_text(const Error& error) {
  return error.kind == ErrorKind::player ? error.text : std::string(kUnreadableAnswerText);
}

std::optional<ApiErrorBody> read_api_error(const Json& answer) {
  if (!answer.is_object()) return std::nullopt;
  auto error = answer.find("error");
  // An "error" that is not an object, such as null or a string, does not make an error answer;
  // parse_answer then passes the whole value on.
  if (error == answer.end() || !error->is_object()) return std::nullopt;
  auto body = read_as<ApiErrorBody>(*error);
  if (!body) return std::nullopt;
  return std::move(*body);
}

std::optional<ApiErrorBody> read_api_error(std::string_view text) {
  auto parsed = read_json(text);
  if (!parsed) return std::nullopt;
  return read_api_error(*parsed);
}

AnswerResult<Json> parse_answer(std::string_view text) {
  auto parsed = read_json(text);
  if (!parsed) return unreadable_answer(std::move(parsed).take_error());
  if (auto site = read_api_error(*parsed)) return site_error(std::move(*site));
  return std::move(*parsed);
}

AnswerResult<SearchResult> read_search_answer(std::string_view text) {
  auto answer = parse_answer(text);
  if (!answer) return std::move(answer).take_error();
  auto search = read_as<SearchResult>(*answer);
  if (!search) return unreadable_answer(std::move(search).take_error());
  return std::move(*search);
}

}  // namespace brindlet
