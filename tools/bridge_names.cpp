// Prints the command names the program registers and the event names it
// sends, as JSON ({"commands": [...], "events": [...]}), for the check of
// the names the pages use (tools/page-tests/check-bridge-names.js).
#include <cstdio>

#include "base/json.h"
#include "program/command_table.h"
#include "shell/events.h"

int main() {
  brindlet::Json commands = brindlet::Json::array();
  for (const brindlet::CommandInfo& info : brindlet::registered_commands()) commands.push_back(std::string(info.name));
  brindlet::Json events = brindlet::Json::array();
  for (std::string_view name : brindlet::event_names()) events.push_back(std::string(name));
  brindlet::Json out = brindlet::Json::object();
  out["commands"] = commands;
  out["events"] = events;
  std::puts(brindlet::write_json(out).c_str());
  return 0;
}
