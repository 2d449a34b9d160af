/*
 * Makes rows for builds that were found and writes two lists of them as one JSON object. Both
 * lists go through write_rows, which appends an array to the writer it is given, so the caller has
 * to write the key first.
 */
#include "builds/found_build.h"

#include <utility>

#include "base/json.h"

namespace brindlet {

namespace {

void write_rows(JsonWriter& out, const std::vector<FoundBuild>& rows) {
  out.begin_array();
  for (const FoundBuild& row : rows) {
    out.begin_object();
    out.key("key");
    out.string(row.key);
    out.key("name");
    out.string(row.name);
    out.key("class");
    // A missing value is written as null, not left out, so the rows all carry the same keys.
    if (row.class_name)
      out.string(*row.class_name);
    else
      out.null();
    out.key("level");
    if (row.level)
      out.unsigned_integer(*row.level);
    else
      out.null();
    out.key("stages");
    out.unsigned_integer(row.stages);
    out.key("known");
    out.boolean(row.known);
    out.key("trouble");
    if (row.trouble)
      out.string(*row.trouble);
    else
      out.null();
    out.end_object();
  }
  out.end_array();
}

}  // namespace

FoundBuild found_build(std::string key, const Build& build, bool known) {
  // The values follow the order of FoundBuild's fields, and trouble is none because the build was
  // made.
  return FoundBuild{std::move(key),      build.name, build.class_name, build.level,
                    build.stages.size(), known,      std::nullopt};
}

std::string found_builds_json(const std::vector<FoundBuild>& game, const std::vector<FoundBuild>& planner) {
  JsonWriter out;
  out.begin_object();
  out.key("game");
  write_rows(out, game);
  out.key("planner");
  write_rows(out, planner);
  out.end_object();
  return out.take();
}

}  // namespace brindlet
