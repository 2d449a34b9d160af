/*
 * Answers two page commands, one playing a sound and one naming a key code. Each first fetches the
 * shared state and then its arguments, and the first failure becomes the error answer, so nothing
 * plays on a bad argument. auto_commands lists both for the command table.
 */
#include "helper/auto_commands.h"

#include <array>

#include "game/keys.h"
#include "rules/sounds.h"

namespace brindlet {

CommandAnswer play_sound_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  auto sound = command_arg<Sound>(call, "sound");
  if (!sound) return CommandAnswer::error(sound.error());
  auto volume = command_arg<std::uint8_t>(call, "volume");
  if (!volume) return CommandAnswer::error(volume.error());
  synth_sound((*shared)->helper.sound_sender, *sound, *volume, true);
  return CommandAnswer::null();
}

CommandAnswer format_key_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  auto vk = command_arg<std::uint16_t>(call, "vk");
  if (!vk) return CommandAnswer::error(vk.error());
  return CommandAnswer::json(to_json_text(key_display_name(*vk)));
}

std::span<const CommandEntry> auto_commands() {
  // Static, because the returned span points into this array and must stay valid after the return.
  static constexpr std::array kEntries{
      CommandEntry{{"format_key", CommandKind::sync}, format_key_command},
      CommandEntry{{"play_sound", CommandKind::sync}, play_sound_command},
  };
  return kEntries;
}

}  // namespace brindlet
