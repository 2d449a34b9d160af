// A gear slot as a command argument, with the bridge's texts for a faulty
// call.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "builds/gear_fit.h"
#include "shell/commands.h"

namespace brindlet {

// The slot named by the argument: its name, or {"name": null}.
inline Result<GearSlot> gear_slot_arg(const CommandCall& call, std::string_view key) {
  auto value = command_arg<Json>(call, key);
  if (!value) return std::move(value).take_error();
  auto slot = read_gear_slot_arg(*value);
  if (!slot) return fail("invalid args `" + std::string(key) + "` for command `" + call.name + "`: " + slot.error());
  return slot;
}

}  // namespace brindlet
