#include <string>
#include <vector>

#include "app.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  brindlet::HeadlessShell shell;
  return brindlet::run(args, shell);
}
