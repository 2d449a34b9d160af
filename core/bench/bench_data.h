// The shared game data the benchmarks run over.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace brindlet::bench {

// A file of the shared data folder by its path inside it, without the
// byte-order mark some of them carry; empty when it cannot be read, which
// the benchmark's own checks of what it built then report.
inline std::string shared_data(const std::string& name) {
  std::ifstream in(std::string(BRINDLET_SHARED_DATA) + "/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  std::string text = out.str();
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return text;
}

}  // namespace brindlet::bench
