// A pulled settings or triggers body on its way to the main thread, and the
// main thread's answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "account/own_keys.h"
#include "account/sync_kind.h"
#include "account/synced_bodies.h"

namespace brindlet::account {

struct Arrived {
  std::string before;  // this PC's body of the kind the cycle started from
  std::variant<Settings, Triggers> body;
  std::optional<OwnKeys> own_keys;  // the account file's at the time of the pull
  std::uint64_t version = 0;
  SyncKind kind = SyncKind::settings;
};

struct AppliedKind {
  SyncKind kind = SyncKind::settings;
  std::uint64_t version = 0;
  std::string print;  // of this PC's body of the kind after applying

  bool operator==(const AppliedKind&) const = default;
};

struct Applied {
  std::vector<AppliedKind> done;
  std::optional<std::string> problem;  // the last failure's sentence
  std::optional<OwnKeys> own_keys;     // with the applied settings; none without
  bool again = false;                  // the settings changed here meanwhile: nothing applied
};

}  // namespace brindlet::account
