#include "builds/skill_keys.h"

#include <optional>
#include <string>
#include <vector>

#include "base/ascii_text.h"
#include "base/json.h"
#include "base/store_file.h"
#include "base/unicode_text.h"
#include "platform/paths.h"

namespace brindlet {

namespace {

constexpr std::string_view kSettingsFile = "poe2_production_Config.ini";
// The game's settings file is a few kilobytes; a far larger one is not it.
constexpr std::uint64_t kSettingsFileBytes = 1 << 20;

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(trim_white(line));
    start = end + 1;
  }
  return lines;
}

// A word of a slot line as a number: digits after an optional "+", at most
// 65535.
std::optional<std::uint64_t> key_number(std::string_view word) {
  auto number = parse_plus_digits(word);
  if (!number || *number > 65535) return std::nullopt;
  return number;
}

std::uint16_t key_of(std::string_view value) {
  const std::vector<std::string_view> words = split_white(value);
  if (words.empty()) return 0;
  auto key = key_number(words[0]);
  const bool usable = key && *key >= 1 && *key <= 254;
  if (words.size() == 1) return usable ? static_cast<std::uint16_t>(*key) : 0;
  // A second number 2 is Ctrl; any other second word makes the line unusable.
  auto modifier = key_number(words[1]);
  if (usable && modifier && *modifier == 2) return static_cast<std::uint16_t>(*key + 0x200);
  return 0;
}

// The value of slot `slot`'s line in the section; none when the section or
// the line is missing.
std::optional<std::string_view> slot_value(const std::vector<std::string_view>& lines, std::string_view header,
                                           int slot) {
  const std::string prefix = "use_bound_skill" + std::to_string(slot) + "=";
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != header) ++at;
  if (at == lines.size()) return std::nullopt;
  for (++at; at < lines.size(); ++at) {
    if (lines[at].starts_with('[')) return std::nullopt;
    if (lines[at].starts_with(prefix)) return lines[at].substr(prefix.size());
  }
  return std::nullopt;
}

}  // namespace

SkillKeys read_skill_keys(std::string_view ini_text) {
  const std::vector<std::string_view> lines = lines_of(ini_text);
  bool wasd = false;
  for (std::string_view line : lines) wasd = wasd || line == "user_input_mode=wasd";
  const std::string_view header = wasd ? "[WASD_ACTION_KEYS]" : "[ACTION_KEYS]";
  SkillKeys keys{};
  for (int slot = 1; slot <= 8; ++slot) {
    auto value = slot_value(lines, header, slot);
    if (!value) return kDefaultSkillKeys;
    keys[slot - 1] = key_of(*value);
  }
  return keys;
}

CommandAnswer skill_keys_command(CommandHost&, const CommandCall&) {
  SkillKeys keys = kDefaultSkillKeys;
  if (auto documents = game_documents_dir()) {
    auto text = read_file_bytes_at_most(*documents / kSettingsFile, kSettingsFileBytes);
    if (text && lossy_utf8(*text) == *text) keys = read_skill_keys(*text);
  }
  Json answer = Json::array();
  for (std::uint16_t key : keys) answer.push_back(key);
  return CommandAnswer::json(write_json(answer));
}

std::span<const CommandEntry> skill_keys_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"skill_keys", CommandKind::async}, skill_keys_command},
  };
  return kEntries;
}

}  // namespace brindlet
