// Reading and writing records as JSON.
//
// A value type is read and written through `JsonCodec<T>`. Codecs exist for
// booleans, texts, integers (range-checked), floats (32 or 64 bits), optional
// values, lists, text-keyed maps, enumerations (as their lower-case names,
// declared with `JsonEnum<E>`) and records (declared with `JsonFields<R>`).
//
// A record is read from an object by key or from an array of its field
// values in declared order; keys it does not know are skipped; a missing
// field keeps the value of the default-constructed record unless it is
// marked required. It is written as an object with its fields in declared
// order. The reasons of reading faults follow one pattern, for example
// "invalid type: string \"x\", expected a boolean" or "missing field `cx`".
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace brindlet {

template <class T, class = void>
struct JsonCodec;

// Enumerations: specialise with `static constexpr std::array names{...}`,
// one name per value in declared order, the values being 0, 1, 2 ...
template <class E>
struct JsonEnum;

// Records: specialise with `static constexpr std::string_view name` and
// `static constexpr auto fields = std::make_tuple(json_field(...), ...)`.
// A record whose array form must hold every field adds
// `static constexpr bool exact_array = true;`; one read only from an object
// adds `static constexpr bool object_only = true;`.
template <class R>
struct JsonFields;

enum class FieldPresence {
  defaulted,  // a missing key keeps the default
  required,   // a missing key is a fault
};

template <class R, class M>
struct JsonField {
  std::string_view key;
  M R::*member;
  FieldPresence presence;
  bool written = true;      // false: read (an earlier form), never written
  bool skip_empty = false;  // an empty list or text is left out when written
};

template <class R, class M>
constexpr JsonField<R, M> json_field(std::string_view key, M R::*member,
                                     FieldPresence presence = FieldPresence::defaulted) {
  return {key, member, presence, true};
}

template <class R, class M>
constexpr JsonField<R, M> json_required(std::string_view key, M R::*member) {
  return {key, member, FieldPresence::required, true};
}

// A field that is still read, in its place of the array form too, but no
// longer written.
template <class R, class M>
constexpr JsonField<R, M> json_read_only(std::string_view key, M R::*member) {
  return {key, member, FieldPresence::defaulted, false};
}

// A defaulted field whose key is written only when the value is not empty.
template <class R, class M>
constexpr JsonField<R, M> json_unless_empty(std::string_view key, M R::*member) {
  return {key, member, FieldPresence::defaulted, true, true};
}

namespace detail {

inline Error invalid_type(const Json& v, std::string_view expected) {
  return fail(ErrorKind::unreadable, "invalid type: " + describe_json(v) + ", expected " + std::string(expected));
}

// The name of a unit variant: a string, or an object whose one key holds
// null (the form some writers give a variant without fields).
inline Result<const std::string*> variant_name(const Json& v, std::string_view expected) {
  if (v.is_string()) return &v.get_ref<const std::string&>();
  if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) return &v.begin().key();
  return invalid_type(v, expected);
}

template <class I>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<I, std::uint8_t>)
    return "u8";
  else if constexpr (std::is_same_v<I, std::uint16_t>)
    return "u16";
  else if constexpr (std::is_same_v<I, std::uint32_t>)
    return "u32";
  else if constexpr (std::is_same_v<I, std::uint64_t>)
    return "u64";
  else if constexpr (std::is_same_v<I, std::int8_t>)
    return "i8";
  else if constexpr (std::is_same_v<I, std::int16_t>)
    return "i16";
  else if constexpr (std::is_same_v<I, std::int32_t>)
    return "i32";
  else
    return "i64";
}

template <class T>
struct is_enum_declared : std::false_type {};

}  // namespace detail

template <class T>
Result<T> read_as(const Json& v) {
  return JsonCodec<T>::read(v);
}

template <class T>
void write_as(JsonWriter& w, const T& value) {
  JsonCodec<T>::write(w, value);
}

// One key and its value, into an object the caller has open.
template <class T>
void write_field(JsonWriter& w, std::string_view key, const T& value) {
  w.key(key);
  JsonCodec<T>::write(w, value);
}

template <class T>
std::string to_json_text(const T& value, JsonLayout layout = JsonLayout::compact) {
  JsonWriter w(layout);
  JsonCodec<T>::write(w, value);
  return w.take();
}

// Reads text into a record with the given reader rules.
template <class T>
Result<T> from_json_text(std::string_view text, const JsonReadOptions& options = {}) {
  auto parsed = read_json(text, options);
  if (!parsed) return std::move(parsed).take_error();
  return JsonCodec<T>::read(*parsed);
}

template <>
struct JsonCodec<bool> {
  static Result<bool> read(const Json& v) {
    if (!v.is_boolean()) return detail::invalid_type(v, "a boolean");
    return v.get<bool>();
  }
  static void write(JsonWriter& w, bool v) { w.boolean(v); }
};

template <>
struct JsonCodec<std::string> {
  static Result<std::string> read(const Json& v) {
    if (!v.is_string()) return detail::invalid_type(v, "a string");
    return v.get<std::string>();
  }
  static void write(JsonWriter& w, const std::string& v) { w.string(v); }
};

// Integers take only integer literals within their range.
template <class I>
struct JsonCodec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static Result<I> read(const Json& v) {
    constexpr auto name = detail::integer_name<I>();
    if (v.is_number_unsigned()) {
      auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
        return fail(ErrorKind::unreadable,
                    "invalid value: integer `" + std::to_string(u) + "`, expected " + std::string(name));
      }
      return static_cast<I>(u);
    }
    if (v.is_number_integer()) {
      auto s = v.get<std::int64_t>();
      bool fits;
      if constexpr (std::is_unsigned_v<I>) {
        fits = s >= 0 && static_cast<std::uint64_t>(s) <= std::numeric_limits<I>::max();
      } else {
        fits = s >= std::numeric_limits<I>::min() && s <= std::numeric_limits<I>::max();
      }
      if (!fits) {
        return fail(ErrorKind::unreadable,
                    "invalid value: integer `" + std::to_string(s) + "`, expected " + std::string(name));
      }
      return static_cast<I>(s);
    }
    return detail::invalid_type(v, name);
  }
  static void write(JsonWriter& w, I v) {
    if constexpr (std::is_unsigned_v<I>) {
      w.unsigned_integer(v);
    } else {
      w.integer(v);
    }
  }
};

// A 64-bit float takes any JSON number.
template <>
struct JsonCodec<double> {
  static Result<double> read(const Json& v) {
    if (!v.is_number()) return detail::invalid_type(v, "f64");
    return v.get<double>();
  }
  static void write(JsonWriter& w, double v) { w.float64(v); }
};

// A 32-bit float takes any number inside the 32-bit range, rounded to the
// nearest 32-bit value; a larger one would turn into an infinity.
template <>
struct JsonCodec<float> {
  static Result<float> read(const Json& v) {
    if (!v.is_number()) return detail::invalid_type(v, "f32");
    double d = v.get<double>();
    float f = static_cast<float>(d);
    if (!std::isfinite(f)) {
      return fail(ErrorKind::unreadable, "invalid value: " + describe_json(v) + ", expected f32");
    }
    return f;
  }
  static void write(JsonWriter& w, float v) { w.float32(v); }
};

// Null is the absent value.
template <class T>
struct JsonCodec<std::optional<T>> {
  static Result<std::optional<T>> read(const Json& v) {
    if (v.is_null()) return std::optional<T>{};
    auto inner = JsonCodec<T>::read(v);
    if (!inner) return std::move(inner).take_error();
    return std::optional<T>(std::move(*inner));
  }
  static void write(JsonWriter& w, const std::optional<T>& v) {
    if (v) {
      JsonCodec<T>::write(w, *v);
    } else {
      w.null();
    }
  }
};

template <class T>
struct JsonCodec<std::vector<T>> {
  static Result<std::vector<T>> read(const Json& v) {
    if (!v.is_array()) return detail::invalid_type(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& item : v) {
      auto r = JsonCodec<T>::read(item);
      if (!r) return std::move(r).take_error();
      out.push_back(std::move(*r));
    }
    return out;
  }
  static void write(JsonWriter& w, const std::vector<T>& v) {
    w.begin_array();
    for (const auto& item : v) JsonCodec<T>::write(w, item);
    w.end_array();
  }
};

// A fixed number of values: an array of exactly N.
template <class T, std::size_t N>
struct JsonCodec<std::array<T, N>> {
  static Result<std::array<T, N>> read(const Json& v) {
    if (!v.is_array()) return detail::invalid_type(v, "an array of " + std::to_string(N));
    if (v.size() != N) {
      return fail(ErrorKind::unreadable,
                  "invalid length " + std::to_string(v.size()) + ", expected an array of length " + std::to_string(N));
    }
    std::array<T, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
      auto r = JsonCodec<T>::read(v[i]);
      if (!r) return std::move(r).take_error();
      out[i] = std::move(*r);
    }
    return out;
  }
  static void write(JsonWriter& w, const std::array<T, N>& v) {
    w.begin_array();
    for (const auto& item : v) JsonCodec<T>::write(w, item);
    w.end_array();
  }
};

template <class T>
struct JsonCodec<std::map<std::string, T>> {
  static Result<std::map<std::string, T>> read(const Json& v) {
    if (!v.is_object()) return detail::invalid_type(v, "a map");
    std::map<std::string, T> out;
    for (const auto& [k, item] : v.items()) {
      auto r = JsonCodec<T>::read(item);
      if (!r) return std::move(r).take_error();
      out.emplace(k, std::move(*r));
    }
    return out;
  }
  static void write(JsonWriter& w, const std::map<std::string, T>& v) {
    w.begin_object();
    for (const auto& [k, item] : v) {
      w.key(k);
      JsonCodec<T>::write(w, item);
    }
    w.end_object();
  }
};

template <>
struct JsonCodec<Json> {
  static Result<Json> read(const Json& v) { return v; }
  static void write(JsonWriter& w, const Json& v) { w.value(v); }
};

template <class E>
std::string_view enum_name(E value) {
  return JsonEnum<E>::names[static_cast<std::size_t>(value)];
}

template <class E>
std::optional<E> enum_from_name(std::string_view name) {
  const auto& names = JsonEnum<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

// An enumeration reads from a text holding its name, or from an object whose
// single key is the name and whose value is null; it is written as the text.
template <class E>
struct JsonCodec<E, std::enable_if_t<std::is_enum_v<E>, std::void_t<decltype(JsonEnum<E>::names)>>> {
  static std::string expected() {
    std::string out = "one of ";
    bool first = true;
    for (auto name : JsonEnum<E>::names) {
      out += first ? "`" : ", `";
      out += name;
      out += "`";
      first = false;
    }
    return out;
  }

  static Result<E> read(const Json& v) {
    auto name = detail::variant_name(v, expected());
    if (!name) return std::move(name).take_error();
    const std::string* text = *name;
    if (auto e = enum_from_name<E>(*text)) return *e;
    return fail(ErrorKind::unreadable, "unknown variant `" + *text + "`, expected " + expected());
  }
  static void write(JsonWriter& w, E v) { w.string(enum_name(v)); }
};

template <class R>
struct JsonCodec<R, std::void_t<decltype(JsonFields<R>::fields)>> {
  static constexpr std::size_t kCount = std::tuple_size_v<std::decay_t<decltype(JsonFields<R>::fields)>>;

  static Result<R> read(const Json& v) {
    R out{};
    std::string fault;
    if (v.is_object()) {
      std::apply([&](const auto&... f) { (read_member(v, f, out, fault) && ...); }, JsonFields<R>::fields);
    } else if (v.is_array() && !object_only()) {
      if (exact_array() && v.size() != kCount) {
        return fail(ErrorKind::unreadable, "invalid length " + std::to_string(v.size()) + ", expected struct " +
                                               std::string(JsonFields<R>::name) + " with " + std::to_string(kCount) +
                                               " elements");
      }
      std::size_t index = 0;
      std::apply([&](const auto&... f) { (read_element(v, index++, f, out, fault) && ...); }, JsonFields<R>::fields);
      if (fault.empty() && v.size() > kCount) {
        fault = "invalid length " + std::to_string(v.size()) + ", expected fewer elements in array";
      }
    } else {
      return detail::invalid_type(v, "struct " + std::string(JsonFields<R>::name));
    }
    if (!fault.empty()) return fail(ErrorKind::unreadable, std::move(fault));
    return out;
  }

  static void write(JsonWriter& w, const R& r) {
    w.begin_object();
    write_members(w, r);
    w.end_object();
  }

  // The record's keys and values into an object the caller has open.
  static void write_members(JsonWriter& w, const R& r) {
    std::apply([&](const auto&... f) { (write_member(w, f, r), ...); }, JsonFields<R>::fields);
  }

 private:
  static constexpr bool object_only() {
    if constexpr (requires { JsonFields<R>::object_only; }) {
      return JsonFields<R>::object_only;
    } else {
      return false;
    }
  }

  static constexpr bool exact_array() {
    if constexpr (requires { JsonFields<R>::exact_array; }) {
      return JsonFields<R>::exact_array;
    } else {
      return false;
    }
  }

  template <class F>
  using member_t = std::decay_t<decltype(std::declval<R&>().*(std::declval<F>().member))>;

  template <class F>
  static void write_member(JsonWriter& w, const F& f, const R& r) {
    if (!f.written) return;
    if constexpr (requires(const member_t<const F&>& m) { m.empty(); }) {
      if (f.skip_empty && (r.*(f.member)).empty()) return;
    }
    w.key(f.key);
    JsonCodec<member_t<const F&>>::write(w, r.*(f.member));
  }

  template <class F>
  static bool assign(const Json& value, const F& f, R& out, std::string& fault) {
    auto r = JsonCodec<member_t<const F&>>::read(value);
    if (!r) {
      fault = r.error();
      return false;
    }
    out.*(f.member) = std::move(*r);
    return true;
  }

  template <class F>
  static bool read_member(const Json& object, const F& f, R& out, std::string& fault) {
    auto it = object.find(f.key);
    if (it == object.end()) {
      if (f.presence == FieldPresence::required) {
        fault = "missing field `" + std::string(f.key) + "`";
        return false;
      }
      return true;
    }
    return assign(*it, f, out, fault);
  }

  template <class F>
  static bool read_element(const Json& array, std::size_t index, const F& f, R& out, std::string& fault) {
    if (index >= array.size()) {
      if (f.presence == FieldPresence::required) {
        fault = "invalid length " + std::to_string(array.size()) + ", expected struct " +
                std::string(JsonFields<R>::name) + " with " + std::to_string(kCount) + " elements";
        return false;
      }
      return true;
    }
    return assign(array[index], f, out, fault);
  }
};

}  // namespace brindlet
