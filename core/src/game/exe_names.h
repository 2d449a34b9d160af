// Comparing executable names the way the game's process is recognised:
// an ".exe" or ".EXE" suffix is ignored and ASCII letters match regardless
// of case. No other folding is done, so names that differ in a non-ASCII
// letter's case stay different.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlet {

// Removes a final ".exe" or ".EXE" (only these two spellings) when the name
// has at least four bytes; any other name comes back unchanged.
std::string_view cut_exe_suffix(std::string_view name);

// True when both names, suffix cut, have the same length and are equal byte
// for byte after folding A-Z to a-z.
bool same_exe_name(std::string_view process, std::string_view target);

// The first pair that matches, searching processes in their order and, for
// each process, the targets in theirs.
struct ExeMatch {
  std::size_t process = 0;  // index into the process names
  std::size_t target = 0;   // index into the targets
};

std::optional<ExeMatch> first_exe_match(const std::vector<std::string>& process_names,
                                        const std::vector<std::string>& targets);

// True when some process name matches some target. Empty lists never match.
bool any_target_running(const std::vector<std::string>& process_names, const std::vector<std::string>& targets);

}  // namespace brindlet
