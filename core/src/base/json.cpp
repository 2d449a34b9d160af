/*
 * Reads JSON text strictly into a Json tree and writes values back as text. read_json checks the
 * raw text first; then nlohmann's SAX parser drives StrictBuilder, whose callbacks grow the tree
 * in place and end the parse by answering false. On the way out JsonWriter places commas and
 * indentation, while append_json_string and append_float make the text of strings and floats.
 * utf8_step judges UTF-8 both for repairing input and for escaping output.
 */
#include "base/json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace brindlet {

namespace {

// Builds the value while it checks the rules that nlohmann's own parser
// does not: repeated keys and the nesting limit.
class StrictBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  // Keeps references to both, so they must outlive the builder. The root is filled as the parse
  // goes: after a refusal it may hold part of a tree.
  StrictBuilder(Json& root, const JsonReadOptions& options) : root_(root), options_(options) {}

  // For every value room() comes before put(), so an element past an array's bound is refused
  // without being stored.
  bool null() { return room() && put(Json(nullptr)); }
  bool boolean(bool v) { return room() && put(Json(v)); }
  bool number_integer(number_integer_t v) { return room() && put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return room() && put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) { return room() && put(Json(v)); }
  // The SAX interface lets the callback move the text out of the parser's buffer, which saves a
  // copy.
  bool string(string_t& v) { return room() && put(Json(std::move(v))); }
  bool binary(binary_t&) { return refuse("binary values are not JSON"); }

  bool start_object(std::size_t) {
    if (!room() || !enter()) return false;
    open(Json::object());
    return true;
  }

  // Finds or makes the slot that the next value fills. The leniency of that value is settled here
  // too, because open() needs it if the value turns out to be a container.
  bool key(string_t& name) {
    Json& object = *stack_.back();
    const bool lenient = keys_lenient_.back();
    const auto& names = options_.last_wins_under;
    member_lenient_ = inherited_.back() || std::find(names.begin(), names.end(), name) != names.end();
    // Asked only for keys of the outermost object. The answer stays in place while deeper keys are
    // read, but is used only when the stack is one deep.
    if (stack_.size() == 1) {
      member_repeats_ = options_.member_repeats ? options_.member_repeats(name) : MemberRepeats::as_the_rest;
    }
    const bool repeatable = stack_.size() == 1 && member_repeats_ == MemberRepeats::all_later;
    auto& members = object.get_ref<Json::object_t&>();
    auto [it, inserted] = members.try_emplace(std::move(name));
    if (!inserted && !lenient && !repeatable) {
      return refuse("duplicate key `" + it->first + "`");
    }
    // A repeated key under last-wins: the later value replaces the earlier.
    it->second = nullptr;
    // The slot has to last only until the value is placed: the parser delivers that value before
    // another key of this object.
    member_ = &it->second;
    return true;
  }

  bool end_object() {
    close();
    return true;
  }

  bool start_array(std::size_t) {
    if (!room() || !enter()) return false;
    open(Json::array());
    return true;
  }

  bool end_array() {
    close();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    if (error_.empty()) error_ = clean_message(e.what());
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  static std::string clean_message(std::string_view what) {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
    if (!what.empty() && what.front() == '[') {
      // A message without the closing "] " is kept whole.
      auto close = what.find("] ");
      if (close != std::string_view::npos) what.remove_prefix(close + 2);
    }
    return std::string(what);
  }

  // A container takes the later of a repeated key when the whole text does,
  // when it lies inside such a container, or when it is the value of a member
  // named in last_wins_under; the outermost object's own keys may be lenient
  // alone (last_wins_at_top), and each of its members as member_repeats says.
  void open(Json&& container) {
    bool inherited;
    bool keys;
    if (stack_.empty()) {
      inherited = options_.duplicates == Duplicates::last_wins;
      keys = inherited || options_.last_wins_at_top;
    } else if (stack_.back()->is_array()) {
      // An array has no keys of its own, so it only hands its parent's leniency on to the objects
      // in it.
      inherited = keys = inherited_.back();
    } else {
      inherited = keys = member_lenient_;
      // With own_keys_later the member's value may repeat its own keys, but containers inside that
      // value may not. With all_later the leniency goes all the way down, and key() also lets the
      // member itself come again.
      if (stack_.size() == 1 && member_repeats_ == MemberRepeats::own_keys_later) keys = true;
      if (stack_.size() == 1 && member_repeats_ == MemberRepeats::all_later) inherited = keys = true;
    }
    // Only an array directly inside the outermost container is bounded; the outermost one and
    // deeper ones get SIZE_MAX. This must be worked out before place() moves the container away
    // and the stack grows.
    const bool bounded = stack_.size() == 1 && options_.most_inner_elements && container.is_array();
    stack_.push_back(place(std::move(container)));
    inherited_.push_back(inherited);
    keys_lenient_.push_back(keys);
    most_.push_back(bounded ? *options_.most_inner_elements : SIZE_MAX);
  }

  // Undoes enter() and open() together. The four stacks must shrink as one, since the last entry
  // of each speaks of the same container.
  void close() {
    stack_.pop_back();
    inherited_.pop_back();
    keys_lenient_.pop_back();
    most_.pop_back();
    --depth_;
  }

  // Whether the array being read, when it is a bounded one, has room for
  // one more element.
  bool room() {
    if (stack_.empty() || !stack_.back()->is_array()) return true;
    // With a bound of 3 the third element finds a size of 2 and passes; the fourth finds 3 and is
    // refused.
    if (stack_.back()->size() < most_.back()) return true;
    return refuse("an array of more than " + std::to_string(most_.back()) + " elements");
  }

  bool enter() {
    // The outermost container counts as level 1, and exactly kMaxJsonNesting levels pass. The
    // limit also bounds how deep JsonWriter::value recurses on a tree read here.
    if (++depth_ > kMaxJsonNesting) {
      return refuse("nesting deeper than " + std::to_string(kMaxJsonNesting) + " levels");
    }
    return true;
  }

  bool refuse(std::string text) {
    // The first reason is kept, as in parse_error().
    if (error_.empty()) error_ = std::move(text);
    return false;
  }

  bool put(Json&& v) {
    place(std::move(v));
    return true;
  }

  // Stores the value as the root, as the parent array's last element or in the slot key() made,
  // and answers its address, which open() pushes on the stack.
  Json* place(Json&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      auto& items = parent.get_ref<Json::array_t&>();
      items.push_back(std::move(v));
      return &items.back();
    }
    *member_ = std::move(v);
    return member_;
  }

  Json& root_;
  const JsonReadOptions& options_;
  // The open containers, outermost first. The addresses stay good because only the innermost
  // container grows: a parent array's push_back, which may move its elements, comes only after the
  // child is closed and popped.
  std::vector<Json*> stack_;
  // Set by key() and used only when the parent is an object.
  Json* member_ = nullptr;
  int depth_ = 0;
  std::vector<bool> inherited_;     // children of the container take the later value
  std::vector<bool> keys_lenient_;  // the container's own keys take the later value
  std::vector<std::size_t> most_;   // the elements the container may hold
  bool member_lenient_ = false;
  MemberRepeats member_repeats_ = MemberRepeats::as_the_rest;  // of the outermost object's current member
  std::string error_;
};

// How many bytes at the start of `s` belong to one UTF-8 sequence: its whole
// length when valid, else the length of its longest valid prefix (at least 1).
struct Utf8Step {
  std::size_t length;
  bool valid;
};

Utf8Step utf8_step(const unsigned char* s, std::size_t left) {
  unsigned char c = s[0];
  if (c < 0x80) return {1, true};
  std::size_t n;
  // Only the second byte has limits narrower than 80 to BF. They shut out overlong forms (after E0
  // and F0), surrogates (after ED) and code points past U+10FFFF (after F4).
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return {1, false};
  }
  std::size_t i = 1;
  if (i < left && s[i] >= lo && s[i] <= hi) {
    ++i;
    while (i < n && i < left && s[i] >= 0x80 && s[i] <= 0xBF) ++i;
  }
  return {i, i == n};
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Significant digits and the decimal exponent of the first one, shortest
// round-trip at the given width. `value` is finite and not zero.
struct Decimal {
  // The digits without their point: 12.5 is "125" with exponent 1. The shortest form of a double
  // has at most 17 digits, so they fit.
  char digits[32];
  int count = 0;
  int exponent = 0;
  bool negative = false;
};

Decimal shortest_decimal(double value, FloatWidth width) {
  char buf[64];
  std::to_chars_result r;
  // Narrowing first gives the digits a float needs: 0.1f gives "1" with exponent -1, not the long
  // tail of the double nearest to it.
  if (width == FloatWidth::f32) {
    r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(value), std::chars_format::scientific);
  } else {
    r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  }
  Decimal d;
  const char* p = buf;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; p < r.ptr && *p != 'e'; ++p) {
    if (*p != '.') d.digits[d.count++] = *p;
  }
  ++p;  // 'e'
  // from_chars takes a minus sign but no plus, so the plus in "1.25e+01" is stepped over.
  std::from_chars(*p == '+' ? p + 1 : p, r.ptr, d.exponent);
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  return d;
}

void append_plain(std::string& out, const Decimal& d, bool whole_gets_fraction) {
  if (d.negative) out += '-';
  if (d.exponent >= 0) {
    // "125" with exponent 1 has two whole digits and gives 12.5; "12" with exponent 3 is filled up
    // with zeros to 1200, then ".0" if asked for.
    int whole = d.exponent + 1;
    for (int i = 0; i < whole; ++i) out += i < d.count ? d.digits[i] : '0';
    if (d.count > whole) {
      out += '.';
      out.append(d.digits + whole, d.digits + d.count);
    } else if (whole_gets_fraction) {
      out += ".0";
    }
  } else {
    out += "0.";
    // "5" with exponent -3 needs two zeros after the point: 0.005.
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out.append(d.digits, d.digits + d.count);
  }
}

void append_float(std::string& out, double value, FloatWidth width) {
  if (width == FloatWidth::f32) {
    // Tested after narrowing, because a finite double can lie beyond the range of a float. JSON
    // has no infinity or NaN, hence null.
    float f = static_cast<float>(value);
    if (!std::isfinite(f)) {
      out += "null";
      return;
    }
  }
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0) {
    // Zero is handled apart because shortest_decimal expects another value; its sign is kept.
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  Decimal d = shortest_decimal(value, width);
  // At f64 width 1e15 is written out in full with ".0" and 1e16 becomes "1e+16"; 0.00001 stays
  // plain and 0.000001 becomes "1e-6".
  int low = width == FloatWidth::f32 ? -6 : -5;
  int high = width == FloatWidth::f32 ? 12 : 15;
  if (d.exponent >= low && d.exponent <= high) {
    append_plain(out, d, true);
    return;
  }
  if (d.negative) out += '-';
  out += d.digits[0];
  if (d.count > 1) {
    out += '.';
    out.append(d.digits + 1, d.digits + d.count);
  }
  out += 'e';
  out += d.exponent < 0 ? '-' : '+';
  out += std::to_string(std::abs(d.exponent));
}

}  // namespace

Result<Json> read_json(std::string_view text, const JsonReadOptions& options) {
  std::string repaired;
  if (options.lossy_utf8) {
    // From here text views repaired, which therefore has to live until the parse is over.
    repaired = lossy_utf8(text);
    text = repaired;
  }
  // nlohmann would skip a byte-order mark; JSON text has none.
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    return fail(ErrorKind::unreadable, "byte-order mark before the value at line 1 column 1");
  // nlohmann takes a NUL byte for the end of the text, so whatever follows
  // one would go unread. JSON has no place for it: not between values, not
  // unescaped in a string.
  if (std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    const std::string_view before = text.substr(0, nul);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t line_start = before.rfind('\n');
    const std::size_t column = line_start == std::string_view::npos ? nul + 1 : nul - line_start;
    return fail(ErrorKind::unreadable,
                "NUL byte at line " + std::to_string(line) + " column " + std::to_string(column));
  }
  Json root;
  StrictBuilder builder(root, options);
  // The last argument makes the parser refuse anything but white space after the value.
  bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true);
  if (!ok)
    return fail(ErrorKind::unreadable, builder.error().empty() ? std::string("unreadable JSON") : builder.error());
  return root;
}

// Valid text comes out byte for byte. A broken sequence gives one replacement for its longest
// valid prefix: E2 82 41 becomes one replacement and "A". The result can be longer than the input,
// as one bad byte turns into three.
std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0, n = bytes.size();
  while (i < n) {
    Utf8Step step = utf8_step(s + i, n - i);
    if (step.valid) {
      out.append(bytes.data() + i, step.length);
    } else {
      out += kReplacement;
    }
    i += step.length;
  }
  return out;
}

std::string write_float(double value, FloatWidth width) {
  std::string out;
  append_float(out, value, width);
  return out;
}

// Never uses an exponent and adds no ".0": 1500 gives "1500", and 1e20 a one with twenty zeros.
// Infinity and NaN give an empty text.
std::string plain_number_text(double value) {
  if (!std::isfinite(value)) return {};
  // Takes in negative zero too, so no "-0" comes out.
  if (value == 0) return "0";
  std::string out;
  append_plain(out, shortest_decimal(value, FloatWidth::f64), false);
  return out;
}

// Bytes that need no change, valid UTF-8 sequences included, gather in a run that is copied in one
// piece when an escape or the end comes.
void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++i;
      continue;
    }
    std::size_t skip = 1;
    if (c >= 0x80) {
      Utf8Step step = utf8_step(s + i, n - i);
      if (step.valid) {
        i += step.length;
        continue;
      }
      // The whole broken prefix is skipped, so it gives one replacement, as in lossy_utf8.
      skip = step.length;
    }
    out.append(text.data() + run, i - run);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += kReplacement;  // not UTF-8
        }
    }
    i += skip;
    run = i;
  }
  out.append(text.data() + run, n - run);
  out += '"';
}

std::string describe_json(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + write_float(v.get<double>()) + "`";
    case Json::value_t::string: {
      // Written as a JSON string, so quotes and control characters in it show as escapes.
      std::string out = "string ";
      append_json_string(out, v.get_ref<const std::string&>());
      return out;
    }
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

JsonWriter::JsonWriter(JsonLayout layout) : layout_(layout) { out_.reserve(128); }

void JsonWriter::newline_indent(std::size_t depth) {
  out_ += '\n';
  out_.append(depth * 2, ' ');
}

// Writes what is due between the last token and the next value or key. After a key nothing is,
// since key() has already taken the comma; outside any container nothing is either. Otherwise each
// entry but the container's first gets a comma.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_member_.empty()) return;
  if (has_member_.back()) out_ += ',';
  has_member_.back() = true;
  if (layout_ == JsonLayout::indented) newline_indent(has_member_.size());
}

void JsonWriter::open(char bracket) {
  // Must run before the push, so that the comma and the member flag go to the parent and not to
  // the new container.
  before_value();
  out_ += bracket;
  has_member_.push_back(false);
}

void JsonWriter::close(char bracket) {
  // Needs an open container, so each end call must match a begin call. An empty container closes
  // on the same line even when indented, as "{}" or "[]".
  bool had = has_member_.back();
  has_member_.pop_back();
  if (had && layout_ == JsonLayout::indented) newline_indent(has_member_.size());
  out_ += bracket;
}

void JsonWriter::begin_object() { open('{'); }
void JsonWriter::end_object() { close('}'); }
void JsonWriter::begin_array() { open('['); }
void JsonWriter::end_array() { close(']'); }

void JsonWriter::key(std::string_view name) {
  before_value();
  append_json_string(out_, name);
  out_ += layout_ == JsonLayout::indented ? ": " : ":";
  // Set last, because before_value() above would otherwise take the key itself for a value and
  // skip its comma.
  after_key_ = true;
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

void JsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::integer(std::int64_t value) {
  before_value();
  // The longest value, the lowest 64-bit integer, takes 20 characters, so the conversion always
  // fits.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, r.ptr);
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, r.ptr);
}

void JsonWriter::float64(double value) {
  before_value();
  append_float(out_, value, FloatWidth::f64);
}

void JsonWriter::float32(float value) {
  before_value();
  // Widening to double is exact, and the f32 width narrows it back before the digits are made.
  append_float(out_, value, FloatWidth::f32);
}

void JsonWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text);
}

// The text goes in unchecked and is not indented anew; the caller must pass one complete JSON
// value.
void JsonWriter::raw(std::string_view json_text) {
  before_value();
  out_ += json_text;
}

// Recurses once per nesting level and calls the same public steps a caller would, so commas and
// layout come out alike.
void JsonWriter::value(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      null();
      break;
    case Json::value_t::boolean:
      boolean(v.get<bool>());
      break;
    case Json::value_t::number_integer:
      integer(v.get<std::int64_t>());
      break;
    case Json::value_t::number_unsigned:
      unsigned_integer(v.get<std::uint64_t>());
      break;
    case Json::value_t::number_float:
      float64(v.get<double>());
      break;
    case Json::value_t::string:
      string(v.get_ref<const std::string&>());
      break;
    case Json::value_t::array:
      begin_array();
      for (const auto& item : v) value(item);
      end_array();
      break;
    case Json::value_t::object:
      begin_object();
      for (const auto& [name, item] : v.items()) {
        key(name);
        value(item);
      }
      end_object();
      break;
    // Kinds that JSON text cannot express, such as nlohmann's binary values, become null so that
    // the output stays readable JSON.
    default:
      null();
      break;
  }
}

std::string write_json(const Json& v, JsonLayout layout) {
  JsonWriter w(layout);
  w.value(v);
  return w.take();
}

}  // namespace brindlet
