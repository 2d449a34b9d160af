#include "trade/answers.h"

#include "base/json_record.h"

namespace brindlet {

template <>
struct JsonFields<price::ApiErrorBody> {
  static constexpr std::string_view name = "ApiErrorBody";
  static constexpr auto fields =
      std::make_tuple(json_field("code", &price::ApiErrorBody::code),
                      json_required("message", &price::ApiErrorBody::message));
};

template <>
struct JsonFields<price::SearchResult> {
  static constexpr std::string_view name = "SearchResult";
  static constexpr auto fields = std::make_tuple(json_required("id", &price::SearchResult::id),
                                                 json_field("result", &price::SearchResult::result),
                                                 json_required("total", &price::SearchResult::total));
};

}  // namespace brindlet

namespace brindlet::price {

std::string AnswerError::player_text() const {
  return kind == Kind::site ? site.message : std::string(kUnreadableAnswerText);
}

std::optional<ApiErrorBody> read_api_error(const Json& answer) {
  if (!answer.is_object()) return std::nullopt;
  auto error = answer.find("error");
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
  if (!parsed) return AnswerError::unreadable(parsed.error());
  if (auto site = read_api_error(*parsed)) return AnswerError{AnswerError::Kind::site, std::move(*site), {}};
  return std::move(*parsed);
}

AnswerResult<SearchResult> read_search_answer(std::string_view text) {
  auto answer = parse_answer(text);
  if (auto* error = std::get_if<AnswerError>(&answer)) return *error;
  auto search = read_as<SearchResult>(std::get<Json>(answer));
  if (!search) return AnswerError::unreadable(search.error());
  return std::move(*search);
}

}  // namespace brindlet::price
