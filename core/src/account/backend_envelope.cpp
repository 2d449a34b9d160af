/*
 * Builds the service's request bodies and takes its answers apart. Requests go through a recursive
 * writer that sorts object members at every depth. Answers are parsed whole and reduced to a
 * success flag with either a result or an error code.
 */
#include "account/backend_envelope.h"

#include <algorithm>
#include <vector>

namespace brindlet::account {

namespace {

// Writes the value with every object's members in ascending byte order,
// whatever order the value keeps them in.
void write_sorted(JsonWriter& out, const Json& value) {
  if (value.is_object()) {
    // Sorts pointers to the names instead of copies; they stay valid because the value is not
    // changed meanwhile.
    std::vector<const std::string*> names;
    names.reserve(value.size());
    for (const auto& [name, member] : value.items()) names.push_back(&name);
    std::sort(names.begin(), names.end(), [](const std::string* a, const std::string* b) {
      return std::lexicographical_compare(a->begin(), a->end(), b->begin(), b->end(), [](char x, char y) {
        // Plain char may be signed, which would put a byte such as 0xC3 before "a"; as unsigned it
        // is 195 and comes after 97.
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
      });
    });
    out.begin_object();
    for (const std::string* name : names) {
      out.key(*name);
      write_sorted(out, value.at(*name));
    }
    out.end_object();
  } else if (value.is_array()) {
    out.begin_array();
    // Elements keep their order, since only member names are sorted.
    for (const Json& element : value) write_sorted(out, element);
    out.end_array();
  } else {
    out.value(value);
  }
}

}  // namespace

std::string write_backend_call(std::string_view path, const Json& args) {
  JsonWriter out(JsonLayout::compact);
  out.begin_object();
  // The outer members are not sorted by code, so they must be written in ascending order by hand.
  out.key("args");
  if (args.is_object()) {
    write_sorted(out, args);
  } else {
    out.begin_object();
    out.end_object();
  }
  out.key("format");
  out.string("json");
  out.key("path");
  out.string(path);
  out.end_object();
  return out.take();
}

std::optional<BackendAnswer> read_backend_answer(std::string_view body) {
  auto parsed = read_json(body);
  if (!parsed) return std::nullopt;
  BackendAnswer answer;
  const Json& value = *parsed;
  if (!value.is_object()) return answer;
  auto status = value.find("status");
  answer.success = status != value.end() && status->is_string() && status->get_ref<const std::string&>() == "success";
  if (answer.success) {
    auto result = value.find("value");
    if (result != value.end()) answer.value = *result;
  } else {
    auto code = value.find("errorData");
    if (code != value.end() && code->is_string()) answer.error_data = code->get<std::string>();
  }
  return answer;
}

}  // namespace brindlet::account
