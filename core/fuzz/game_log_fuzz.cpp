// The game's log file (Client.txt) as the recap reads it: its bytes applied
// as they come. The first byte of the input says where the rest is cut in
// two reads; two reads must leave the log as one read of the same bytes
// does, within its bounds: at most kMaxSessions sessions, and nothing but
// the unfinished last line pending.
#include <string>

#include "fuzz_support.h"
#include "recap/log_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindlet;
  if (size == 0) return 0;
  const std::string_view bytes = input_text(data + 1, size - 1);
  const std::size_t cut = bytes.size() * data[0] / 256;

  GameLog whole;
  (void)apply_log_bytes(whole, bytes);
  GameLog pieces;
  (void)apply_log_bytes(pieces, bytes.substr(0, cut));
  (void)apply_log_bytes(pieces, bytes.substr(cut));
  expect(pieces == whole, "a log read in two pieces reads as in one");
  expect(whole.sessions.size() <= kMaxSessions, "the log keeps at most its sessions");
  expect(whole.pending.find('\n') == std::string::npos, "only the unfinished line is pending");
  const LogNameCounts counts = count_log_names(whole.sessions);
  for (const GameSession& session : whole.sessions) (void)pick_log_name(session, counts);
  return 0;
}
