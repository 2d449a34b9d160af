/*
 * Tidies names and checks guide links by the Unicode white space rules of base/unicode_text.h.
 */
#include "builds/build_names.h"

#include "base/unicode_text.h"

namespace brindlet {

std::string collapse_whitespace(std::string_view text) {
  std::string joined;
  for (std::string_view word : split_white(text)) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  // Cutting comes before the trimming below, since the cut itself can leave a space or hyphen at
  // the end.
  std::string kept = take_chars(joined, kBuildNameChars);
  while (!kept.empty() && (kept.back() == ' ' || kept.back() == '-')) kept.pop_back();
  return kept;
}

Build new_build(std::string_view name) {
  Build build;
  build.name = collapse_whitespace(name);
  build.source = BuildSource::setup;
  return build;
}

bool is_http_link(std::string_view text) {
  if (!text.starts_with("https://") && !text.starts_with("http://")) return false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A stray byte is not white space, so it does not refuse the link.
    if (is_white_space(next_code_point(text, pos))) return false;
  }
  return true;
}

}  // namespace brindlet
