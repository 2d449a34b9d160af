// The page's update commands: `newer_version` tells whether a newer release
// is offered, `download_update` fetches and verifies it into the ready slot
// that the install takes it from.
#pragma once

#include <cstdint>
#include <span>

#include "shell/commands.h"
#include "shell/events.h"
#include "shell/shared.h"
#include "update/update_check.h"

namespace brindlet {

// The time limits and size cap, which tests shorten.
struct UpdateLimits {
  std::uint64_t check_seconds = kUpdateCheckSeconds;
  DownloadLimits download;
};

// A fresh check each call: the offered version's text as a JSON string,
// null when the running version is current, or one of the check's texts.
CommandAnswer newer_version(const Shared& shared, const UpdateLimits& limits = {});

// A fresh check, then the offered release's file downloaded with
// "update_loaded" progress to the main window, verified against its
// signature with the entry's key, and put in the ready slot in place of
// what it held: null. kNewestText when nothing newer is offered; any
// failure after the check answers kUpdateFailedText and leaves the slot as
// it was. Stops when the program quits.
CommandAnswer download_update(Shared& shared, EventSender& events, const UpdateLimits& limits = {});

// newer_version and download_update, both asynchronous; the download runs
// on a thread of its own so that it never holds a pool thread for minutes.
std::span<const CommandEntry> update_commands();

}  // namespace brindlet
