// Self-update's part of the live state: this copy's updater settings and
// the slot of the downloaded release.
//
// | lock  | rank  | guards                                                |
// |-------|-------|-------------------------------------------------------|
// | ready | alone | the downloaded release, held only to swap it in or out |
//
// Verification, writing and starting never happen under the lock; no event
// is sent while it is held.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/guarded.h"
#include "base/lock_rank.h"
#include "update/manifest.h"

namespace brindlet::update {

// The "updater" entry of the built-in configuration.
struct UpdaterEntry {
  std::vector<std::string> endpoints;  // addresses of the manifest, tried in turn
  std::string pubkey;                  // base64 of the minisign public-key file, 152 characters
  bool require_signed_version = true;
};

// How this copy replaces itself.
enum class CopyKind {
  other,           // cannot update itself
  debian_package,  // the installed Debian package, /usr/bin/brindlet
  own_copy,        // one executable file the user owns, in a folder the user may write
};

// A downloaded release, verified against its signature.
struct Downloaded {
  Release release;
  std::string bytes;  // the whole file
};

using ReadySlot = Guarded<std::optional<Downloaded>>;

struct UpdatePart {
  // Set by setup before the state is shared, never changed after: with no
  // entry there is no slot and the copy cannot update itself.
  std::optional<UpdaterEntry> updater;
  CopyKind copy = CopyKind::other;
  std::filesystem::path copy_path;         // the running program file
  std::vector<std::string> platform_keys;  // the manifest's keys for this copy, in lookup order
  std::vector<std::string> start_args;     // this start's command line, program path first
  std::unique_ptr<ReadySlot> ready;        // exists only with `updater`

  // Sets the entry and makes the empty slot.
  void configure(UpdaterEntry entry) {
    updater = std::move(entry);
    ready = std::make_unique<ReadySlot>(std::nullopt, LockRank::alone, "update ready");
  }
};

}  // namespace brindlet::update
