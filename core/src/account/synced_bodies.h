// The synced settings and the synced alert rules: which members of the
// settings record travel between the player's PCs, the exact body text this
// PC sends, and how a body another PC sent is read.
//
// A body is {"form":1,"what":PAYLOAD}, compact, members always written and
// always in one order, so that equal data gives equal bytes: the sync tells
// changes apart by the print of those bytes. The price and overlay parts are
// written by the same codecs as in the settings record the pages get, so
// they have one JSON form everywhere.
//
// Reading is strict about repeated keys at every level, takes a record as
// an object (members in any order, unknown keys skipped) or as an array of
// its members' values in declared order, and refuses the whole payload on
// any fault. The price and overlay parts give their defaults for missing
// members; the two payloads themselves have none.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/own_keys.h"
#include "account/sync_kind.h"
#include "base/json.h"
#include "base/json_record.h"
#include "base/result.h"
#include "rules/rules.h"
#include "settings/settings.h"

namespace brindlet::account {

// The body format this program writes; a body of a greater one comes from
// a newer program.
inline constexpr std::uint32_t kBodyForm = 1;

// The part of the settings record that travels with the settings kind.
struct Settings {
  bool game_picture = false;
  std::string toggle_shortcut;
  PriceConfig price;
  std::uint8_t volume = 0;
  OverlayConfig overlay;

  bool operator==(const Settings&) const = default;
};

// What travels with the triggers kind. `hidden` is the overlay's list of
// rules it leaves out, the same list the settings carry inside "overlay".
struct Triggers {
  std::vector<RuleConfig> rules;
  std::vector<std::string> hidden;
  bool autopress_acknowledged = false;

  bool operator==(const Triggers&) const = default;
};

// Copies of the travelling members; the record is not changed.
Settings settings_from_config(const AppConfig& config);
Triggers triggers_from_config(const AppConfig& config);

// Each shortcut equal, byte for byte, to the first text of its slot's pair
// is replaced by the pair's second text, so this PC's own keys never reach
// the other PCs. Without own keys nothing changes.
Settings restore_synced_keys(Settings settings, const std::optional<OwnKeys>& own_keys);

std::string write_settings_body(const Settings& settings);
std::string write_triggers_body(const Triggers& triggers);

// The body this PC holds for the settings or triggers kind, made from the
// given settings record (the caller holds the settings lock or passes a
// copy). None for the two searches kinds, whose bodies come from their
// stores.
std::optional<std::string> push_item(SyncKind kind, const AppConfig& config, const std::optional<OwnKeys>& own_keys);

// The members "price", "volume" and "overlay" into an object being
// written; the settings record's own writer gives the same bytes.
void write_price_config(JsonWriter& w, const PriceConfig& price);
void write_volume(JsonWriter& w, std::uint8_t volume);
void write_overlay_config(JsonWriter& w, const OverlayConfig& overlay);

// The payloads, from the value of a body's "what" member; a fault's text
// describes it for the logs.
Result<Settings> read_synced_settings(const Json& what);
Result<Triggers> read_synced_triggers(const Json& what);
Result<PriceConfig> read_synced_price(const Json& value);
Result<OverlayConfig> read_synced_overlay(const Json& value);

// Which member of the price or overlay part a key names; keys are compared
// exactly.
enum class PriceField { shortcut, league, status, sellers, list, avoid };
enum class OverlayField { shown, shortcut, x, y, size, opacity, hidden };
std::optional<PriceField> price_config_field(std::string_view key);
std::optional<OverlayField> overlay_config_field(std::string_view key);

// The payload under "what" of a body as another PC sent it. A body that
// does not read, or has no form, gives the player the can't-be-read
// sentence; one of a greater form than this program's, the newer-program
// sentence (whatever its payload holds).
Result<Json> synced_payload(std::string_view body);

// A whole body read with `synced_payload` and the payload's reader; any
// fault is the can't-be-read sentence (or the newer-program one).
Result<Settings> read_settings_body(std::string_view body);
Result<Triggers> read_triggers_body(std::string_view body);

inline constexpr std::string_view kUnreadableBody =
    "What's in your account can't be read. Change something on your other PC to send it again.";
inline constexpr std::string_view kNewerBody =
    "Your other PC has a newer Brindlet. Update this one to keep them the same.";

}  // namespace brindlet::account

namespace brindlet {

template <>
struct JsonFields<account::Settings> {
  static constexpr std::string_view name = "Settings";
  static constexpr bool exact_array = true;
  static constexpr auto fields = std::make_tuple(json_required("game_picture", &account::Settings::game_picture),
                                                 json_required("toggle_shortcut", &account::Settings::toggle_shortcut),
                                                 json_required("price", &account::Settings::price),
                                                 json_required("volume", &account::Settings::volume),
                                                 json_required("overlay", &account::Settings::overlay));
};

template <>
struct JsonFields<account::Triggers> {
  static constexpr std::string_view name = "Triggers";
  static constexpr bool exact_array = true;
  static constexpr auto fields = std::make_tuple(
      json_required("rules", &account::Triggers::rules), json_required("hidden", &account::Triggers::hidden),
      json_required("autopress_acknowledged", &account::Triggers::autopress_acknowledged));
};

}  // namespace brindlet
