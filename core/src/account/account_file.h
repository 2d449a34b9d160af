// account.json: what this PC remembers of the account that last signed in
// on it, apart from the tokens: who it is, which program version last wrote
// the file, the kinds of synced data this PC does not sync, the sync
// bookkeeping of each kind and the shortcuts this PC keeps instead of synced
// ones. Here are the record, its reader and writer, and what start-up makes
// of the record read. The file itself is read and written by the
// application; nothing here touches the disk or reads a clock.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "account/own_keys.h"
#include "account/sync_kind.h"
#include "base/json_record.h"

namespace brindlet::account {

// The kinds of synced data, in their fixed order.
inline constexpr std::array kSyncKinds = {SyncKind::settings, SyncKind::triggers, SyncKind::searches, SyncKind::market};

// The account's version of a kind that this PC last received or pushed.
struct Known {
  std::uint64_t version = 0;
  std::string print;  // the print of that version's body

  bool operator==(const Known&) const = default;
};

// This PC's own copy of a kind as last looked at.
struct Local {
  std::string print;
  std::uint64_t changed = 0;  // when the print last changed, seconds since 1970

  bool operator==(const Local&) const = default;
};

// The record of account.json. A record with an empty `user` names no
// account and is never kept.
struct Saved {
  std::string app;   // the version text of the program that last wrote it
  std::string user;  // the account's identifier
  std::optional<std::string> name;
  std::optional<std::string> email;
  std::vector<SyncKind> off;  // in the order switched off; a kind may repeat
  std::map<SyncKind, Known> known;
  std::map<SyncKind, Local> here;
  std::optional<OwnKeys> own_keys;

  bool operator==(const Saved&) const = default;
};

// The record in the file's text, or none when the text is not one: invalid
// or nested JSON beyond the reader's limit, a key given twice anywhere, a
// member of the wrong type, an unknown kind name (the names are
// case-sensitive), a Known or Local without one of its members, a number
// that is not a whole number from 0 to 2^64 - 1, own keys not of three
// entries of null or two texts, or an empty "user". Keys the record does not
// know are skipped. The reasons are not kept: such a file counts as absent.
std::optional<Saved> read_account_text(std::string_view text);

// The file's bytes: compact JSON, every member always written in the
// record's order, kinds in their fixed order.
std::string write_account_text(const Saved& record);

// A print of this PC's own data of one kind as it is now.
struct LocalPrint {
  SyncKind kind;
  std::string print;
};

// The change time of this PC's data at start: when the settings file was
// last written (seconds since 1970), but never later than `now`; `now` when
// that time is unknown or lies before 1970.
std::uint64_t start_change_time(std::optional<std::int64_t> settings_written, std::uint64_t now);

// Brings a record read at start up to date with this PC:
//  - settings made from defaults at this start (`fresh_settings`) forget
//    the account's settings and triggers as received, so the account's
//    copies count as not yet received here;
//  - "app" becomes `app_version`, the running program's;
//  - a kind whose own print differs from the `here` one takes the new print
//    with a "changed" of the later of the old one and `change_time`; after a
//    version change, a Known print equal to the old own print moves with it,
//    so a new version's different output alone does not look like a change
//    made on this PC. Kinds without a `here` entry are left to the sync.
void bring_up_to_date(Saved& record, std::string_view app_version, bool fresh_settings,
                      const std::vector<LocalPrint>& prints, std::uint64_t change_time);

}  // namespace brindlet::account
