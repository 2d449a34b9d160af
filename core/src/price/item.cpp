/*
 * Reads and writes an item property as a JSON array of its kind and its number, and passes whole
 * items through the generic record code to a writer, from a parsed value or to text.
 */
#include "price/item.h"

namespace brindlet {

Result<price::ItemProperty> JsonCodec<price::ItemProperty>::read(const Json& v) {
  if (!v.is_array()) return json_detail::invalid_type(v, "a property pair [kind, value]");
  // Exactly two elements: a longer array is refused, not cut short, and v[0] and v[1] below exist.
  if (v.size() != 2) {
    return fail("invalid length " + std::to_string(v.size()) + ", expected a property pair [kind, value]");
  }
  auto kind = read_as<price::FactKind>(v[0]);
  if (!kind) return std::move(kind).take_error();
  auto value = read_as<double>(v[1]);
  if (!value) return std::move(value).take_error();
  return price::ItemProperty{*kind, *value};
}

void JsonCodec<price::ItemProperty>::write(JsonWriter& w, const price::ItemProperty& p) {
  w.begin_array();
  write_as(w, p.kind);
  w.float64(p.value);
  w.end_array();
}

namespace price {

void write_item(JsonWriter& w, const Item& item) { write_as(w, item); }

Result<Item> read_item(const Json& value) { return read_as<Item>(value); }

std::string item_json_text(const Item& item) { return to_json_text(item); }

}  // namespace price
}  // namespace brindlet
