/*
 * Matches running processes against wanted executable names, by way of one comparison that first
 * cuts the suffix from both sides.
 */
#include "game/exe_names.h"

#include "base/ascii_text.h"

namespace brindlet {

std::string_view cut_exe_suffix(std::string_view name) {
  // Without this check, `size() - 4` would wrap for a shorter name and substr would throw.
  if (name.size() >= 4) {
    std::string_view tail = name.substr(name.size() - 4);
    if (tail == ".exe" || tail == ".EXE") return name.substr(0, name.size() - 4);
  }
  return name;
}

bool same_exe_name(std::string_view process, std::string_view target) {
  // "Game.exe" and "GAME" become "Game" and "GAME", which match.
  process = cut_exe_suffix(process);
  target = cut_exe_suffix(target);
  return equals_ascii_nocase(process, target);
}

std::optional<ExeMatch> first_exe_match(const std::vector<std::string>& process_names,
                                        const std::vector<std::string>& targets) {
  // Process order outranks target order: processes {b, a} with targets {a, b} give process 0 and
  // target 1.
  for (std::size_t p = 0; p < process_names.size(); ++p) {
    for (std::size_t t = 0; t < targets.size(); ++t) {
      if (same_exe_name(process_names[p], targets[t])) return ExeMatch{p, t};
    }
  }
  return std::nullopt;
}

bool any_target_running(const std::vector<std::string>& process_names, const std::vector<std::string>& targets) {
  return first_exe_match(process_names, targets).has_value();
}

}  // namespace brindlet
