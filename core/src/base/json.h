// The one JSON reader and writer of the program.
//
// Reading parses text into a `Json` value with the rules every store and
// record relies on: a choice of what a repeated key means, a nesting limit,
// integer literals kept apart from float literals, the full unsigned 64-bit
// range, and no non-finite number ever coming out of the text.
//
// Writing goes through `JsonWriter`, which emits members in the order the
// caller gives them, floats as their shortest round-trip text at their own
// width (32 or 64 bits), and either a compact or an indented layout.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace brindlet {

using Json = nlohmann::json;

// What a key given twice in one object means.
enum class Duplicates {
  refuse,     // the text is unreadable
  last_wins,  // the later value replaces the earlier one
};

// How a key repeated inside one member of the outermost object is read.
enum class MemberRepeats {
  as_the_rest,     // as `duplicates` and the other options say
  own_keys_later,  // the member's own object keys take the later value;
                   // repeats deeper down are read as the rest
  all_later,       // the later value wins everywhere inside the member,
                   // and for the member itself when it is given twice
};

struct JsonReadOptions {
  Duplicates duplicates = Duplicates::refuse;
  // Members, at any depth, whose values are read with the later-value-wins
  // rule, everything inside them included, even when `duplicates` is
  // `refuse` (config.json's rule list, a fetched listing's item).
  std::vector<std::string> last_wins_under;
  // Replace bytes that are not UTF-8 with U+FFFD instead of refusing them.
  bool lossy_utf8 = false;
  // A key repeated in the outermost object: the later value wins, while
  // repeats deeper down follow `duplicates` (the mod data export's records).
  bool last_wins_at_top = false;
  // Per member of the outermost object, by its key, how repeats inside it
  // are read (account.json: a kind given twice keeps the later entry, a
  // member the reader skips may hold anything); unset: as the rest.
  std::function<MemberRepeats(std::string_view key)> member_repeats = nullptr;
  // The most elements of an array that is a member or an element of the
  // outermost value: a longer one is refused as soon as the element past
  // the bound begins, before it is built, so that a store of a bounded
  // number of records never costs the memory of more (builds.json's
  // builds). None bounds nothing.
  std::optional<std::size_t> most_inner_elements = std::nullopt;
};

// Arrays and objects nested inside one another, at most.
inline constexpr int kMaxJsonNesting = 127;

// Parses one JSON value; white space may surround it, nothing else may.
// Integer literals come out as integers (signed, or unsigned above the signed
// range), literals with a fraction or exponent and integers beyond 64 bits as
// floats. A number too large for a double is refused.
Result<Json> read_json(std::string_view text, const JsonReadOptions& options = {});

// Shortcut for command arguments and other values read as a whole value.
inline Result<Json> read_json_value(std::string_view text) {
  return read_json(text, JsonReadOptions{Duplicates::last_wins, {}, false});
}

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

enum class FloatWidth { f32, f64 };

// A float as JSON text: the fewest digits that read back to the same value at
// the given width; plain with at least one fractional digit while the decimal
// exponent lies in -5..15 (f64) or -6..12 (f32), otherwise digits with an
// exponent ("1e-6", "1.5e+20"); null when not finite.
std::string write_float(double value, FloatWidth width = FloatWidth::f64);

// A number for display and request texts: shortest digits, never an exponent,
// no ".0" on whole values (5, 2.5, 1e21 as "1" and 21 zeros). Not finite:
// the empty text.
std::string plain_number_text(double value);

enum class JsonLayout {
  compact,   // no white space at all
  indented,  // two blanks a level, one member a line, no final line break
};

// Builds JSON text. The caller opens and closes containers and gives keys and
// values in the order they are to be written.
class JsonWriter {
 public:
  explicit JsonWriter(JsonLayout layout = JsonLayout::compact);

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);

  void null();
  void boolean(bool value);
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  void float64(double value);
  void float32(float value);
  void string(std::string_view text);
  // Any parsed value; its floats are written at 64 bits, object members in
  // the value's own order.
  void value(const Json& value);
  // Text that is already valid JSON, inserted as one value.
  void raw(std::string_view json_text);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void newline_indent(std::size_t depth);

  JsonLayout layout_;
  std::string out_;
  // One entry per open container: whether it has had a member yet.
  std::vector<bool> has_member_;
  bool after_key_ = false;
};

// A whole value as text.
std::string write_json(const Json& value, JsonLayout layout = JsonLayout::compact);

// Appends a JSON string for the text; invalid UTF-8 is written as U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// How a value looks in a reader's error text: `string "abc"`,
// `integer `5``, `floating point `4.0``, `boolean `true``, `null`, `map`,
// `sequence`.
std::string describe_json(const Json& value);

}  // namespace brindlet
