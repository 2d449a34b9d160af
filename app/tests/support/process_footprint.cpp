#include "support/process_footprint.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace brindlet::testing {

namespace {

namespace fs = std::filesystem;

std::string text_of(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One process's /proc/PID/stat; none when it has gone.
std::optional<ProcessSample> sample(pid_t pid) {
  const fs::path folder = fs::path("/proc") / std::to_string(pid);
  const std::string stat = text_of(folder / "stat");
  // The name in parentheses may hold spaces and parentheses of its own: the
  // fields start after the last one.
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(name_end + 1));
  std::vector<std::string> field{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
  // From the state (field 3): the parent is field 4, the user and system
  // times fields 14 and 15, the start time field 22.
  if (field.size() < 20) return std::nullopt;
  ProcessSample out;
  out.pid = pid;
  out.parent = static_cast<pid_t>(std::atol(field[1].c_str()));
  static const double ticks_per_second = static_cast<double>(sysconf(_SC_CLK_TCK));
  out.cpu_seconds = (std::strtoull(field[11].c_str(), nullptr, 10) + std::strtoull(field[12].c_str(), nullptr, 10)) /
                    ticks_per_second;
  out.started = std::strtoull(field[19].c_str(), nullptr, 10);
  std::error_code error;
  const fs::path exe = fs::read_symlink(folder / "exe", error);
  if (!error) {
    out.program = exe.filename().string();
  } else {
    const std::size_t name_start = stat.find('(');
    if (name_start != std::string::npos && name_start < name_end) {
      out.program = stat.substr(name_start + 1, name_end - name_start - 1);
    }
  }
  return out;
}

}  // namespace

std::vector<ProcessSample> process_tree(pid_t root) {
  std::map<pid_t, ProcessSample> all;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    if (auto one = sample(static_cast<pid_t>(std::atol(name.c_str())))) all[one->pid] = std::move(*one);
  }
  std::vector<ProcessSample> tree;
  if (!all.count(root)) return tree;
  tree.push_back(all[root]);
  // Breadth first: each round adds the children of the processes found.
  for (std::size_t seen = 0; seen < tree.size(); ++seen) {
    for (const auto& [pid, one] : all) {
      if (one.parent == tree[seen].pid && pid != root) tree.push_back(one);
    }
  }
  return tree;
}

std::optional<ProcessMemory> process_memory(pid_t pid) {
  std::istringstream lines(text_of(fs::path("/proc") / std::to_string(pid) / "smaps_rollup"));
  ProcessMemory out;
  bool read = false;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const double megabytes = std::atof(line.c_str() + colon + 1) / 1024.0;  // the file says kB
    if (key == "Pss") {
      out.pss = megabytes;
      read = true;
    } else if (key == "Private_Clean" || key == "Private_Dirty") {
      out.private_only += megabytes;
    }
  }
  if (!read) return std::nullopt;
  return out;
}

}  // namespace brindlet::testing
