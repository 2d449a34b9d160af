/*
 * Turns the bytes of a growing log file into sessions of zones and character events, all held in
 * one GameLog. A pass reads what was added since the last one, joins it to the unfinished line
 * kept in `pending`, cuts it into whole lines and applies them one by one. Each recognised line
 * changes the state left by the lines before it, so bytes must arrive once and in file order. A
 * running AFK period is only a start time, charged to a zone when the period ends or the zone is
 * left. The last functions work on finished sessions: they score names and tell towns by id.
 */
#include "recap/log_lines.h"

#include <algorithm>
#include <limits>

#include "base/file_calls.h"
#include "base/json.h"
#include "base/unicode_text.h"

namespace brindlet {

namespace {

constexpr std::size_t kClockLength = 19;
constexpr std::string_view kLogOpening = "***** LOG FILE OPENING *****";
constexpr std::string_view kGenerating = "Generating level ";
constexpr std::string_view kAreaMarker = " area \"";
constexpr std::string_view kScene = "[SCENE] Set Source [";
constexpr std::string_view kAfkOn = "AFK mode is now ON";
constexpr std::string_view kAfkOff = "AFK mode is now OFF";
constexpr std::string_view kSlain = " has been slain.";
constexpr std::string_view kNowLevel = " is now level ";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Does no checking of its own: the caller must know that all `count` characters are there and are
// digits, which `has_clock_prefix` establishes for `log_time`.
int digits(std::string_view s, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (s[i] - '0');
  return value;
}

// Unsigned decimal with an optional leading "+"; nothing when it is not one
// or does not fit.
template <class T>
std::optional<T> parse_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  T value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    T digit = static_cast<T>(c - '0');
    // Tested before multiplying, so the value never wraps. For 32 bits, 429496729 followed by 5
    // just fits as 4294967295; followed by 6 the limit becomes 429496728 and the text is refused.
    if (value > (std::numeric_limits<T>::max() - digit) / 10) return std::nullopt;
    value = static_cast<T>(value * 10 + digit);
  }
  return value;
}

// Length of the Unicode White_Space character that ends `s`, or 0.
std::size_t trailing_space_length(std::string_view s) {
  if (s.empty()) return 0;
  unsigned char last = static_cast<unsigned char>(s.back());
  if ((last >= 0x09 && last <= 0x0D) || last == 0x20) return 1;
  // A last byte above ASCII may end many different characters, so the whole encoded sequence is
  // compared, never the last byte alone.
  auto ends = [&](std::string_view suffix) { return s.ends_with(suffix); };
  if (ends("\xC2\x85") || ends("\xC2\xA0")) return 2;
  if (ends("\xE1\x9A\x80") || ends("\xE2\x80\xA8") || ends("\xE2\x80\xA9") || ends("\xE2\x80\xAF") ||
      ends("\xE2\x81\x9F") || ends("\xE3\x80\x80")) {
    return 3;
  }
  // U+2000..U+200A
  if (s.size() >= 3 && static_cast<unsigned char>(s[s.size() - 3]) == 0xE2 &&
      static_cast<unsigned char>(s[s.size() - 2]) == 0x80 && last >= 0x80 && last <= 0x8A) {
    return 3;
  }
  return 0;
}

// Removes whole characters, so the text is never cut in the middle of a UTF-8 sequence. The suffix
// tests in `apply_log_line` rely on this having run.
std::string_view trim_end(std::string_view s) {
  while (std::size_t n = trailing_space_length(s)) s.remove_suffix(n);
  return s;
}

GameSession* current_session(GameLog& log) { return log.sessions.empty() ? nullptr : &log.sessions.back(); }

// A line not ended yet that is over kLogTailBytes is dropped, and so are
// its bytes still to come, up to its line feed.
void drop_overlong_line(GameLog& log) {
  // A line of exactly kLogTailBytes is still kept. `skipping` tells the next `apply_log_bytes` to
  // discard input until it has passed a line feed.
  if (log.pending.size() <= kLogTailBytes) return;
  log.pending.clear();
  log.pending.shrink_to_fit();
  log.skipping = true;
}

// Charges the running AFK period up to `at` to the zone.
void charge_afk(ZoneEntry& zone, std::int64_t afk_since, std::int64_t at) {
  // Starts at the later of the two times, so AFK time from before the zone is not charged to it:
  // AFK since 100, entered at 130, charged at 190 adds 60. A clock that went back adds 0.
  zone.afk += std::max<std::int64_t>(0, at - std::max(afk_since, zone.entered));
}

}  // namespace

// Only the last zone of the last session can be open, because `enter_zone` closes the open one
// before it adds another. The pointer goes stale once a zone or session is added.
ZoneEntry* GameLog::open_zone() {
  if (sessions.empty() || sessions.back().zones.empty()) return nullptr;
  ZoneEntry& zone = sessions.back().zones.back();
  return zone.left ? nullptr : &zone;
}

// `digits` and `log_time` index the line without checks, so this must have returned true before
// they are called.
bool has_clock_prefix(std::string_view line) {
  if (line.size() < kClockLength) return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
    if (!is_digit(line[i])) return false;
  }
  if (line[4] != '/' || line[7] != '/' || line[10] != ' ' || line[13] != ':' || line[16] != ':') return false;
  if (line.size() > kClockLength) {
    unsigned char next = static_cast<unsigned char>(line[kClockLength]);
    if (next >= 0x80 && next <= 0xBF) return false;  // inside a character
  }
  return true;
}

std::int64_t log_time(std::string_view line) {
  std::int64_t year = digits(line, 0, 4);
  std::int64_t month = digits(line, 5, 2);
  std::int64_t day = digits(line, 8, 2);
  std::int64_t hour = digits(line, 11, 2);
  std::int64_t minute = digits(line, 14, 2);
  std::int64_t second = digits(line, 17, 2);
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last. For 2024/03/01, 738760 + 506 - 20 + 5 + 0 + 1 - 719469 gives day 19783 since
  // 1970/01/01.
  std::int64_t y = month <= 2 ? year - 1 : year;
  // Rounds down also below zero, where plain division rounds towards zero: January of year 0 makes
  // y -1, and -1 / 4 must give -1.
  auto floor_div = [](std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
  std::int64_t days = 365 * y + floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400) +
                      floor_div(153 * ((month + 9) % 12) + 2, 5) + day - 719469;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

// The zone stays open here; only its AFK time grows. Without an open zone the period is dropped
// uncharged.
void end_afk(GameLog& log, std::int64_t at) {
  if (!log.afk_since) return;
  if (ZoneEntry* zone = log.open_zone()) charge_afk(*zone, *log.afk_since, at);
  log.afk_since.reset();
}

void close_open_zone(GameLog& log, std::int64_t at) {
  ZoneEntry* zone = log.open_zone();
  if (log.afk_since && zone) charge_afk(*zone, *log.afk_since, at);
  log.afk_since.reset();
  if (zone) {
    // Never earlier than the entry, so a clock that went back gives a zone of length zero instead
    // of a negative one.
    zone->left = std::max(zone->entered, at);
    GameSession& session = log.sessions.back();
    session.last = std::max(session.last, at);
  }
}

// Leaves the old zone first and only then decides on the session, so the old zone is closed in the
// session it belongs to even when a new one starts.
void enter_zone(GameLog& log, std::int64_t t, std::string id, std::uint32_t level, std::uint64_t seed) {
  if (ZoneEntry* zone = log.open_zone()) {
    if (log.afk_since) {
      // Must come before `afk_since` moves to `t`, otherwise the old zone would lose its part.
      // With AFK since 100 and a change at 160, the old zone gets 60 and the new one counts from
      // 160.
      charge_afk(*zone, *log.afk_since, t);
      log.afk_since = t;  // the AFK period goes on in the new zone
    }
    zone->left = std::max(zone->entered, t);
    GameSession& session = log.sessions.back();
    session.last = std::max(session.last, t);
  } else {
    log.afk_since.reset();
  }

  GameSession* session = current_session(log);
  // Coming from an open zone, `last` is already at least `t`, so only a clock set back by more
  // than the gap splits there. A pause splits only when no zone was open, and then a pause of
  // exactly the gap is enough.
  if (!session || t - session->last < -kSessionGap || t - session->last >= kSessionGap) {
    log.sessions.push_back(GameSession{{}, {}, t, t});
    if (log.sessions.size() > kMaxSessions) {
      log.sessions.erase(log.sessions.begin(),
                         log.sessions.begin() + static_cast<std::ptrdiff_t>(log.sessions.size() - kMaxSessions));
    }
    // Adding and erasing both invalidate pointers into the vector, so the session is looked up
    // again.
    session = &log.sessions.back();
  }
  // Set outright, not raised: after a small step back of the clock, later gaps are measured from
  // the new time.
  session->last = t;
  // Without a leaving time the zone is the open one, and without a name it waits for the next
  // scene line.
  session->zones.push_back(ZoneEntry{std::nullopt, std::move(id), std::nullopt, seed, t, 0, level});
}

std::optional<LevelLine> parse_level_line(std::string_view message, std::optional<LevelLine> death) {
  // A death found by the caller wins, so a line gives at most one event.
  if (death) return death;
  std::size_t at = message.find(kNowLevel);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view name = message.substr(0, at);
  // "Ana (Ranger) is now level 12." gives "Ana" and 12. Dropping the bracketed part makes the name
  // equal to the bare one in a slain line, which matters because events are matched by name.
  if (std::size_t paren = name.find(" ("); paren != std::string_view::npos) name = name.substr(0, paren);
  std::string_view number = message.substr(at + kNowLevel.size());
  while (number.ends_with('.')) number.remove_suffix(1);
  std::optional<std::uint32_t> level = parse_unsigned<std::uint32_t>(number);
  if (!level) return std::nullopt;
  return LevelLine{std::string(name), kLevelUpEvent, *level};
}

// Returns true when the line was recognised, even if it changed nothing. The session's `last` may
// move on a line that returns false.
bool apply_log_line(GameLog& log, std::string_view line) {
  if (!has_clock_prefix(line)) return false;
  std::string_view rest = line.substr(kClockLength);

  if (rest.find(kLogOpening) != std::string_view::npos) {
    if (GameSession* session = current_session(log)) {
      // Closes at the last time seen in the session, not at this line's time, so the time between
      // the two counts for no zone.
      close_open_zone(log, session->last);
    } else {
      log.afk_since.reset();
    }
    return true;
  }

  std::size_t bracket = rest.find("] ");
  if (bracket == std::string_view::npos) return false;
  std::string_view message = trim_end(rest.substr(bracket + 2));
  const std::int64_t t = log_time(line);
  // Lines outside a zone do not move `last`, so they cannot hide a gap that should start a new
  // session.
  if (log.open_zone()) {
    GameSession& session = log.sessions.back();
    session.last = std::max(session.last, t);
  }

  if (message.size() >= kGenerating.size() && message.starts_with(kGenerating)) {
    std::size_t marker = message.find(kAreaMarker, kGenerating.size());
    if (marker != std::string_view::npos) {
      std::size_t id_start = marker + kAreaMarker.size();
      std::size_t id_end = message.find('"', id_start);
      if (id_end == std::string_view::npos) return false;
      std::string_view level_text = message.substr(kGenerating.size(), marker - kGenerating.size());
      // The seed is the last word after the closing quote: `Generating level 12 area "x_1" with
      // seed 345` gives level 12, id x_1 and seed 345. A level or seed that does not parse becomes
      // 0 and the zone is still entered.
      std::string_view after = message.substr(id_end + 1);
      std::size_t space = after.rfind(' ');
      std::string_view seed_text = space == std::string_view::npos ? after : after.substr(space + 1);
      enter_zone(log, t, std::string(message.substr(id_start, id_end - id_start)),
                 parse_unsigned<std::uint32_t>(level_text).value_or(0),
                 parse_unsigned<std::uint64_t>(seed_text).value_or(0));
      return true;
    }
  }

  if (message.size() > kScene.size() && message.starts_with(kScene) && message.ends_with(']')) {
    std::string_view scene = message.substr(kScene.size(), message.size() - kScene.size() - 1);
    if (scene == "(null)") return false;
    if (scene == "(unknown)") {
      if (current_session(log)) {
        close_open_zone(log, t);
      } else {
        log.afk_since.reset();
      }
      return true;
    }
    // Only the first scene after entering names the zone; later ones are not recognised.
    ZoneEntry* zone = log.open_zone();
    if (zone && !zone->name) {
      zone->name = std::string(scene);
      return true;
    }
    return false;
  }

  // Everything below needs the message to begin with the colon, so text with a sender's name
  // before it is not taken for an event.
  if (!message.starts_with(": ")) return false;
  std::string_view r = message.substr(2);
  if (r.starts_with(kAfkOn)) {
    // A repeated ON keeps the earlier start, so no AFK time is lost.
    if (!log.afk_since) log.afk_since = t;
    return true;
  }
  if (r.starts_with(kAfkOff)) {
    end_afk(log, t);
    return true;
  }
  std::optional<LevelLine> death;
  if (r.size() >= kSlain.size() && r.ends_with(kSlain)) {
    death = LevelLine{std::string(r.substr(0, r.size() - kSlain.size())), kDeathEvent, 0};
  }
  std::optional<LevelLine> event = parse_level_line(r, std::move(death));
  if (!event) return false;
  // Events need a session but not an open zone, so one that comes between two zones is still kept.
  GameSession* session = current_session(log);
  if (!session) return false;
  session->events.push_back(CharacterEvent{std::move(event->name), t, event->kind, event->level});
  return true;
}

bool apply_log_bytes(GameLog& log, std::string_view bytes) {
  if (log.skipping) {
    const std::size_t feed = bytes.find('\n');
    if (feed == std::string_view::npos) return false;
    bytes.remove_prefix(feed + 1);
    log.skipping = false;
  }
  log.pending.append(bytes);
  std::size_t last_feed = log.pending.rfind('\n');
  if (last_feed == std::string::npos) {
    drop_overlong_line(log);
    return false;
  }
  // Decoded only once the lines are complete: a character split between two reads is whole again
  // in `pending`. The result is a copy, so `pending` can be cut while the lines are still being
  // applied.
  std::string text = lossy_utf8(std::string_view(log.pending).substr(0, last_feed + 1));
  log.pending.erase(0, last_feed + 1);
  // What follows the last line feed can itself be too long, so the limit is tested here as well.
  drop_overlong_line(log);
  bool recognised = false;
  std::string_view rest(text);
  while (!rest.empty()) {
    std::size_t feed = rest.find('\n');  // there is one: the text ends with a line feed
    std::string_view line = rest.substr(0, feed);
    rest.remove_prefix(feed + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (apply_log_line(log, line)) recognised = true;
  }
  return recognised;
}

LogPass read_log_pass(GameLog& log, const std::optional<std::filesystem::path>& candidate) {
  if (!candidate) return {LogPassOutcome::none, false};
  // The status of the open file, not of the name: the identity and size
  // judged are those of the file read, even when the name is given to
  // another file meanwhile.
  SystemFile file;
  FileStatus info;
  if (open_file(*candidate, OpenMode::read, file) || file.status(info) || info.kind != FileKind::regular) {
    return {LogPassOutcome::failed, false};
  }
  const std::uint64_t size = info.size;

  const bool same_file = log.path && *log.path == *candidate && log.file == info.identity;
  // More than a pass reads has come since the last one: what lies before
  // the tail is skipped, and what was learnt before the skipped bytes no
  // longer leads up to what follows them.
  const bool grew_past = size > log.position && size - log.position > kLogTailBytes;
  // Another file, a shortened one or too large a jump starts from an empty state. Only `looked`
  // survives; sessions, the unfinished line and `skipping` all go.
  if (!same_file || size < log.position || grew_past) {
    bool looked = log.looked;
    log = GameLog{};
    log.looked = looked;
    log.path = *candidate;
    log.file = info.identity;
    log.position = size >= kLogTailBytes ? size - kLogTailBytes : 0;
  }
  if (size == log.position) return {LogPassOutcome::read, false};

  // At most kLogTailBytes: the reset above keeps the distance within it.
  const std::uint64_t wanted = size - log.position;
  std::string bytes(static_cast<std::size_t>(wanted), '\0');
  std::size_t got = 0;
  bool failed = false;
  // A read may give fewer bytes than asked for, so it goes on from where the last one stopped.
  while (got < wanted) {
    std::size_t n = 0;
    if (file.read_at(log.position + got, bytes.data() + got, bytes.size() - got, n)) {
      failed = true;
      break;
    }
    if (n == 0) break;  // the file was cut meanwhile; the next pass sees it
    got += n;
  }
  file.close();
  // Returns before `position` moves, so the next pass reads the same bytes again and none is
  // applied twice.
  if (failed) return {LogPassOutcome::failed, false};
  bytes.resize(got);
  // Counts the bytes left waiting in `pending` too; they are kept there and must not be read
  // again.
  log.position += got;
  return {LogPassOutcome::read, apply_log_bytes(log, bytes)};
}

// Case is ignored. "_town" counts only at the end of the id, "hideout" anywhere in it.
bool is_town(std::string_view id) {
  std::string lowered = lower_text(id);
  return lowered.ends_with("_town") || lowered.find("hideout") != std::string::npos;
}

LogNameCounts count_log_names(const std::vector<GameSession>& sessions) {
  LogNameCounts counts;
  for (const auto& session : sessions) {
    std::vector<std::string_view> seen;
    for (const auto& event : session.events) {
      // Each name counts once a session, however many events it has there, so the result is the
      // number of sessions a name appears in.
      if (std::find(seen.begin(), seen.end(), event.name) != seen.end()) continue;
      seen.push_back(event.name);
      ++counts[event.name];
    }
  }
  return counts;
}

// Scores each name by its events in this session plus the sessions it appears in, which favours a
// name that keeps coming back. No events give no name.
std::optional<std::string> pick_log_name(const GameSession& session, const LogNameCounts& counts) {
  struct Score {
    std::string_view name;
    std::uint64_t events = 0;
    std::uint64_t sessions = 0;
  };
  std::vector<Score> scores;  // in order of first event
  for (const auto& event : session.events) {
    auto it = std::find_if(scores.begin(), scores.end(), [&](const Score& s) { return s.name == event.name; });
    if (it == scores.end()) {
      auto count = counts.find(event.name);
      scores.push_back({event.name, 0, count == counts.end() ? 0 : count->second});
      // Adding may move the elements, so the iterator is taken anew before it is used.
      it = scores.end() - 1;
    }
    ++it->events;
  }
  const Score* best = nullptr;
  for (const auto& score : scores) {
    // On equal sums the name seen in more sessions wins: 3 events and 3 sessions beat 5 and 1. If
    // that is equal too, the strict comparison keeps the name whose event came first.
    if (!best || score.events + score.sessions > best->events + best->sessions ||
        (score.events + score.sessions == best->events + best->sessions && score.sessions > best->sessions)) {
      best = &score;
    }
  }
  if (!best) return std::nullopt;
  return std::string(best->name);
}

}  // namespace brindlet
