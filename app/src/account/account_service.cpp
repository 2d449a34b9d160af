/*
 * Reads the system clock in milliseconds and keeps the one clock object that callers share.
 */
#include "account/account_service.h"

namespace brindlet {

std::int64_t AccountClock::system_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

AccountClock& system_account_clock() {
  static AccountClock clock;
  return clock;
}

}  // namespace brindlet
