/*
 * Maps build sources to their stored names and back, with build_source_name as the one table of
 * names that both directions use.
 */
#include "builds/build_source.h"

#include <string>

namespace brindlet {

namespace {

// The reader tries only these values, and its error lists them in this order, so a new source
// belongs here as well as in the switch.
constexpr BuildSource kAll[] = {BuildSource::game, BuildSource::path_of_building, BuildSource::code,
                                BuildSource::setup};

}  // namespace

std::string_view build_source_name(BuildSource source) {
  switch (source) {
    case BuildSource::game:
      return "game";
    case BuildSource::path_of_building:
      return "path_of_building";
    case BuildSource::code:
      return "code";
    case BuildSource::setup:
      return "setup";
  }
  // Reached only by a value outside the enum.
  return "game";
}

Result<BuildSource> read_build_source(std::string_view text) {
  for (BuildSource source : kAll) {
    if (text == build_source_name(source)) return source;
  }
  std::string message = "unknown variant `";
  message += text;
  message += "`, expected one of ";
  for (size_t i = 0; i < std::size(kAll); ++i) {
    if (i > 0) message += ", ";
    message += '`';
    message += build_source_name(kAll[i]);
    message += '`';
  }
  return fail(std::move(message));
}

}  // namespace brindlet
