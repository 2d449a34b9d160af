#include "base/lock_rank.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace brindlet::detail {

namespace {

struct Held {
  LockRank rank;
  const char* name;
};

thread_local std::vector<Held> t_held;

}  // namespace

void note_taking(LockRank rank, const char* name) {
  if (rank == LockRank::unranked) return;
  for (const Held& held : t_held) {
    // The rank test refuses any lock of `alone` or below taken after an
    // `alone` one; it would still let one be taken under a lower lock, which
    // the locks of that rank never allow. The ranks above `alone` nest only
    // among themselves.
    const int held_rank = static_cast<int>(held.rank);
    const int alone = static_cast<int>(LockRank::alone);
    if (rank == LockRank::alone || held_rank >= static_cast<int>(rank) ||
        (static_cast<int>(rank) > alone && held_rank <= alone)) {
      std::fprintf(stderr, "lock order: %s taken while %s is held\n", name, held.name);
      std::abort();
    }
  }
  t_held.push_back({rank, name});
}

void note_released(LockRank rank) {
  if (rank == LockRank::unranked) return;
  for (auto it = t_held.end(); it != t_held.begin();) {
    --it;
    if (it->rank == rank) {
      t_held.erase(it);
      return;
    }
  }
}

}  // namespace brindlet::detail
