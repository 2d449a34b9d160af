// The JSON form of a text-keyed hash map: an object, written in key order so
// that the same data always gives the same file.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/json_record.h"
#include "item/stats.h"

namespace brindlet {

// A codec for `JsonCodec<TextMap<T>>` to derive from.
template <class T>
struct TextMapCodec {
  static Result<TextMap<T>> read(const Json& v) {
    if (!v.is_object()) return detail::invalid_type(v, "a map");
    TextMap<T> out;
    out.reserve(v.size());
    for (const auto& [key, item] : v.items()) {
      auto value = read_as<T>(item);
      if (!value) return std::move(value).take_error();
      out.emplace(key, std::move(*value));
    }
    return out;
  }
  static void write(JsonWriter& w, const TextMap<T>& map) {
    std::vector<const std::pair<const std::string, T>*> sorted;
    sorted.reserve(map.size());
    for (const auto& entry : map) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    w.begin_object();
    for (const auto* entry : sorted) {
      w.key(entry->first);
      write_as(w, entry->second);
    }
    w.end_object();
  }
};

}  // namespace brindlet
