/*
 * Applies the store rules that do not depend on what an entry keeps: picking an earlier answer,
 * naming and writing answers.
 */
#include "searches/search_store.h"

#include "base/unicode_text.h"

namespace brindlet {

std::optional<Answer> keep_earlier_answer(std::optional<Answer> candidate, const std::string& league,
                                          const std::optional<Price>& price) {
  if (!candidate || candidate->league != league || !candidate->price) return std::nullopt;
  // Without a new price this test is skipped, so a priced candidate of the league is kept.
  if (price && candidate->price->amount == price->amount && candidate->price->currency == price->currency) {
    return std::nullopt;
  }
  return candidate;
}

std::optional<std::string> saved_name(std::string_view typed, std::string_view shown) {
  // Trimming first keeps leading blanks from using up the 40 characters.
  std::string name = take_chars(trim_white(typed), kMostNameChars);
  if (name.empty() || name == shown) return std::nullopt;
  return name;
}

void write_answer_field(JsonWriter& w, std::string_view key, const std::optional<Answer>& answer) {
  w.key(key);
  write_as(w, answer);
}

}  // namespace brindlet
