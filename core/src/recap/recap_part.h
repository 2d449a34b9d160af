// The run recap's part of the live state: what the "log" thread has read of
// the game's log, and the runs.
//
// | lock           | rank | guards                                              |
// |----------------|------|-----------------------------------------------------|
// | log_state      | 1010 | the game log state; the "log" thread, its only      |
// |                |      | writer, holds it for a whole pass (reading and      |
// |                |      | parsing), readers only to copy what they need       |
// | progress_store | 1020 | the runs of the recap, as held and as last saved;   |
// |                |      | held for a whole save of progress.json              |
//
// Order: log_state -> progress_store (the progress view joins the runs to
// the journal it builds under log_state). Apart from that nesting each is
// taken alone: no other ranked lock is held before or after it.
#pragma once

#include "base/guarded.h"
#include "base/lock_rank.h"
#include "recap/log_lines.h"
#include "recap/runs.h"

namespace brindlet {

inline constexpr LockRank kLogStateRank{1010};
inline constexpr LockRank kRunStoreRank{1020};

struct RecapPart {
  RecapPart() = default;
  RecapPart(const RecapPart&) = delete;
  RecapPart& operator=(const RecapPart&) = delete;

  Guarded<GameLog> log_state{GameLog{}, kLogStateRank, "log_state"};
  // Setup fills it from progress.json.
  Guarded<RunStore> progress_store{RunStore{}, kRunStoreRank, "progress_store"};
};

}  // namespace brindlet
