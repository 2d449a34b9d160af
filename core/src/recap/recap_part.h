// The run recap's part of the live state: what the "log" thread has read of
// the game's log, and the runs.
//
// | lock           | rank  | guards                                              |
// |----------------|-------|-----------------------------------------------------|
// | log_state      | alone | the game log state; the "log" thread, its only      |
// |                |       | writer, holds it for a whole pass (reading and      |
// |                |       | parsing), readers only to copy what they need       |
// | progress_store | alone | the runs of the recap, as held and as last saved;   |
// |                |       | held for a whole save of progress.json              |
#pragma once

#include "base/guarded.h"
#include "base/lock_rank.h"
#include "recap/log_lines.h"
#include "recap/runs.h"

namespace brindlet {

struct RecapPart {
  RecapPart() = default;
  RecapPart(const RecapPart&) = delete;
  RecapPart& operator=(const RecapPart&) = delete;

  Guarded<GameLog> log_state{GameLog{}, LockRank::alone, "log_state"};
  // Setup fills it from progress.json.
  Guarded<RunStore> progress_store{RunStore{}, LockRank::alone, "progress_store"};
};

}  // namespace brindlet
