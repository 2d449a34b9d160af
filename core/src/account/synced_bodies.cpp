/*
 * Turns the settings record into the two body texts and reads such texts back. Outgoing, push_item
 * picks the travelling members, undoes this PC's own keys for the settings kind and hands the
 * result to a writer; both writers share one envelope. Incoming, synced_payload parses the text
 * and checks the envelope before a typed reader sees the payload. The functions share no state and
 * leave the caller's record as it was.
 */
#include "account/synced_bodies.h"

#include <tuple>
#include <utility>

namespace brindlet::account {

namespace {

// The position of the field a key names among a record's declared fields.
template <class R>
std::optional<std::size_t> field_index(std::string_view key) {
  std::optional<std::size_t> found;
  std::size_t index = 0;
  // The fold visits the fields in declared order and counts each one; !found keeps the first
  // match. At the third field the count has reached 2, so its key gives 2.
  std::apply([&](const auto&... f) { ((f.key == key && !found ? void(found = index) : void(), ++index), ...); },
             JsonFields<R>::fields);
  return found;
}

// A slot without a pair leaves the key alone. With a pair of "F5" and "F6", a key of "F5" becomes
// "F6" and any other text stays.
void swap_back(std::string& key, const std::optional<OwnKey>& pair) {
  if (pair && key == (*pair)[0]) key = (*pair)[1];
}

// The envelope around a payload the caller writes.
template <class WritePayload>
std::string write_body(WritePayload&& payload) {
  JsonWriter w(JsonLayout::compact);
  w.begin_object();
  w.key("form");
  w.unsigned_integer(kBodyForm);
  w.key("what");
  payload(w);
  w.end_object();
  return w.take();
}

// The two faults are passed on differently: the sentence from synced_payload is kept, so that the
// newer-program one gets through, while the reader's text, meant for the logs, is replaced by the
// can't-be-read sentence.
template <class T>
Result<T> read_body(std::string_view body, Result<T> (*read)(const Json&)) {
  auto what = synced_payload(body);
  if (!what) return std::move(what).take_error();
  auto payload = read(*what);
  if (!payload) return fail(std::string(kUnreadableBody));
  return payload;
}

}  // namespace

Settings settings_from_config(const AppConfig& config) {
  return Settings{config.game_picture, config.toggle_shortcut, config.price, config.volume, config.overlay};
}

Triggers triggers_from_config(const AppConfig& config) {
  return Triggers{config.rules, config.overlay.hidden, config.autopress_acknowledged};
}

Settings restore_synced_keys(Settings settings, const std::optional<OwnKeys>& own_keys) {
  if (!own_keys) return settings;
  swap_back(settings.toggle_shortcut, (*own_keys)[static_cast<std::size_t>(OwnKeySlot::toggle)]);
  swap_back(settings.price.shortcut, (*own_keys)[static_cast<std::size_t>(OwnKeySlot::price)]);
  swap_back(settings.overlay.shortcut, (*own_keys)[static_cast<std::size_t>(OwnKeySlot::overlay)]);
  return settings;
}

void write_price_config(JsonWriter& w, const PriceConfig& price) { write_field(w, "price", price); }

void write_volume(JsonWriter& w, std::uint8_t volume) { write_field(w, "volume", volume); }

void write_overlay_config(JsonWriter& w, const OverlayConfig& overlay) { write_field(w, "overlay", overlay); }

std::string write_settings_body(const Settings& settings) {
  // The order of these writes is part of the format: moving one changes the bytes, and so the
  // print, of settings nobody edited.
  return write_body([&](JsonWriter& w) {
    w.begin_object();
    write_field(w, "game_picture", settings.game_picture);
    write_field(w, "toggle_shortcut", settings.toggle_shortcut);
    write_price_config(w, settings.price);
    write_volume(w, settings.volume);
    write_overlay_config(w, settings.overlay);
    w.end_object();
  });
}

std::string write_triggers_body(const Triggers& triggers) {
  return write_body([&](JsonWriter& w) {
    w.begin_object();
    serialize_rules(w, triggers.rules);
    write_field(w, "hidden", triggers.hidden);
    write_field(w, "autopress_acknowledged", triggers.autopress_acknowledged);
    w.end_object();
  });
}

std::optional<std::string> push_item(SyncKind kind, const AppConfig& config, const std::optional<OwnKeys>& own_keys) {
  switch (kind) {
    case SyncKind::settings:
      return write_settings_body(restore_synced_keys(settings_from_config(config), own_keys));
    case SyncKind::triggers:
      return write_triggers_body(triggers_from_config(config));
    case SyncKind::searches:
    case SyncKind::market:
      break;
  }
  return std::nullopt;
}

Result<Settings> read_synced_settings(const Json& what) { return read_as<Settings>(what); }

Result<Triggers> read_synced_triggers(const Json& what) { return read_as<Triggers>(what); }

Result<PriceConfig> read_synced_price(const Json& value) { return read_as<PriceConfig>(value); }

Result<OverlayConfig> read_synced_overlay(const Json& value) { return read_as<OverlayConfig>(value); }

std::optional<PriceField> price_config_field(std::string_view key) {
  auto index = field_index<PriceConfig>(key);
  if (!index) return std::nullopt;
  // The cast holds only while PriceField lists its members in the order of
  // JsonFields<PriceConfig>::fields; a field added to one belongs at the same place in the other.
  return static_cast<PriceField>(*index);
}

std::optional<OverlayField> overlay_config_field(std::string_view key) {
  auto index = field_index<OverlayConfig>(key);
  if (!index) return std::nullopt;
  // Bound in the same way to the order of the overlay part's declared fields.
  return static_cast<OverlayField>(*index);
}

Result<Json> synced_payload(std::string_view body) {
  // Strict at every depth: a key given twice anywhere refuses the body.
  auto parsed = read_json(body);
  if (!parsed || !parsed->is_object()) return fail(std::string(kUnreadableBody));
  auto form_member = parsed->find("form");
  if (form_member == parsed->end()) return fail(std::string(kUnreadableBody));
  auto form = read_as<std::uint32_t>(*form_member);
  if (!form) return fail(std::string(kUnreadableBody));
  // Tested before "what" is looked up, so a body of form 2 gives the newer-program sentence even
  // when it has no such member.
  if (*form > kBodyForm) return fail(std::string(kNewerBody));
  auto what = parsed->find("what");
  if (what == parsed->end()) return fail(std::string(kUnreadableBody));
  return Json(std::move(*what));
}

Result<Settings> read_settings_body(std::string_view body) { return read_body(body, &read_synced_settings); }

Result<Triggers> read_triggers_body(std::string_view body) { return read_body(body, &read_synced_triggers); }

}  // namespace brindlet::account
