// A stand-in for a program that the self-update starts: the new release of
// the program, or the privilege prompt that installs a package. It writes
// its arguments (argv[0] left out), one a line, to "<name>.args" in the
// folder named by BRINDLET_STANDIN_RECORD, <name> being the file name it was
// started as (so a prompt and a new release copied from it record apart),
// through a temporary name and a rename, so that a test waiting for that
// file sees it whole. When BRINDLET_STANDIN_COPY names
// a file, the stand-in started as the name in BRINDLET_STANDIN_COPIER
// copies the file named by its last argument there first, with
// its permission bits and those of its folder written as one line of two
// octal numbers to that name plus ".mode":
// what the prompt was handed, seen while it ran. Only that one copies: the
// program the prompt installed, started afterwards with the same
// environment, would write its own arguments' file over the prompt's. It
// ends with the status in BRINDLET_STANDIN_STATUS (0 when unset).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string own_name(const char* argv0) {
  const std::string path = argv0;
  return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

int main(int argc, char** argv) {
  const char* copier = std::getenv("BRINDLET_STANDIN_COPIER");
  if (const char* copy = std::getenv("BRINDLET_STANDIN_COPY");
      copy && copier && own_name(argv[0]) == copier && argc > 1) {
    std::ifstream in(argv[argc - 1], std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::ofstream(copy, std::ios::binary) << bytes.str();
    auto mode_of = [](const std::string& path) {
      struct stat info {};
      return ::stat(path.c_str(), &info) == 0 ? static_cast<unsigned>(info.st_mode & 07777) : 0u;
    };
    const std::string file = argv[argc - 1];
    const std::size_t slash = file.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
    char text[32];
    std::snprintf(text, sizeof text, "%04o %04o\n", mode_of(file), mode_of(folder));
    std::ofstream(std::string(copy) + ".mode") << text;
  }
  if (const char* folder = std::getenv("BRINDLET_STANDIN_RECORD")) {
    const std::string name = own_name(argv[0]);
    const std::string record = std::string(folder) + "/" + name + ".args";
    const std::string temporary = record + ".part";
    {
      std::ofstream out(temporary, std::ios::binary);
      for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    }
    std::rename(temporary.c_str(), record.c_str());
  }
  const char* status = std::getenv("BRINDLET_STANDIN_STATUS");
  return status ? std::atoi(status) : 0;
}
