// Which kind of copy runs, told from real files in a test folder and a
// stand-in answer of the package database; and the "run and wait" call the
// package question and the installer go through, with real programs.
#include "update/this_copy.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/processes.h"
#include "support/temp_folder.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using update::CopyKind;

// Compared as a whole, so the order counts too: the key of the copy's own kind stands before the
// generic one.
const std::vector<std::string> kPackageKeys{"linux-x86_64-deb", "linux-x86_64"};
const std::vector<std::string> kOwnKeys{"linux-x86_64-binary", "linux-x86_64"};

struct CopyCase {
  const char* name;
  // Selects the path the probe is given; none leaves the probe's program as a fresh CopyProbe has
  // it.
  enum Program { none, package, own_file, link_to_own, folder, missing } program;
  std::optional<std::string> package_status;
  bool another_owner = false;
  CopyKind kind;
};

// The files are made once and shared by the cases; a fresh probe per case picks the path, the uid
// and the database's answer. Besides the kind, a case checks how often the database was asked and,
// for an accepted copy, its keys and path.
TEST(ThisCopy, TheKindComesFromThePlaceTheOwnerAndThePackageDatabase) {
  testing::TempFolder home("brindlet-copy");
  const fs::path own = home.path() / "brindlet";
  std::ofstream(own) << "program";
  fs::create_symlink(own, home.path() / "linked");
  fs::create_directories(home.path() / "a-folder");
  const fs::path package = home.path() / "usr-bin-brindlet";
  std::ofstream(package) << "program";
  // This process made the files above, so they belong to its effective user, the uid an own copy
  // has to match.
  const unsigned long me = ::geteuid();

  const CopyCase cases[] = {
      {"unknown program file", CopyCase::none, "install ok installed", false, CopyKind::other},
      {"the installed package", CopyCase::package, "install ok installed", false, CopyKind::debian_package},
      // The package's place belongs to the package manager, even when the
      // file there is the user's.
      {"the package removed, its settings kept", CopyCase::package, "deinstall ok config-files", false,
       CopyKind::other},
      {"the package database unknown", CopyCase::package, std::nullopt, false, CopyKind::other},
      {"the user's own file", CopyCase::own_file, std::nullopt, false, CopyKind::own_copy},
      {"a file of another user", CopyCase::own_file, std::nullopt, true, CopyKind::other},
      {"a link to the user's file", CopyCase::link_to_own, std::nullopt, false, CopyKind::other},
      {"a folder", CopyCase::folder, std::nullopt, false, CopyKind::other},
      {"nothing there", CopyCase::missing, std::nullopt, false, CopyKind::other},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    CopyProbe probe;
    probe.package_program = package;
    // Declared inside the loop so that each case counts its own questions; the lambda raises it by
    // reference while find_this_copy runs.
    int asked = 0;
    probe.package_status = [&] {
      ++asked;
      return c.package_status;
    };
    // Moving the probe's uid by one makes the file someone else's without a chown, which would
    // need root.
    probe.uid = c.another_owner ? me + 1 : me;
    switch (c.program) {
      case CopyCase::none:
        break;
      case CopyCase::package:
        probe.program = package;
        break;
      case CopyCase::own_file:
        probe.program = own;
        break;
      case CopyCase::link_to_own:
        // The target is the very file that counts as an own copy when named directly, so the link
        // alone has to turn the answer to other.
        probe.program = home.path() / "linked";
        break;
      case CopyCase::folder:
        probe.program = home.path() / "a-folder";
        break;
      case CopyCase::missing:
        probe.program = home.path() / "gone";
        break;
    }
    ThisCopy copy = find_this_copy(probe);
    EXPECT_EQ(copy.kind, c.kind);
    // The database is asked about the package's place only.
    EXPECT_EQ(asked, c.program == CopyCase::package ? 1 : 0);
    switch (c.kind) {
      case CopyKind::debian_package:
        EXPECT_EQ(copy.platform_keys, kPackageKeys);
        EXPECT_EQ(copy.program, package);
        break;
      case CopyKind::own_copy:
        EXPECT_EQ(copy.platform_keys, kOwnKeys);
        EXPECT_EQ(copy.program, own);
        break;
      // A copy of neither accepted kind must come without keys; its program path is left
      // uncompared.
      case CopyKind::other:
        EXPECT_TRUE(copy.platform_keys.empty());
        break;
    }
  }
}

TEST(ThisCopy, AFolderTheUserMayNotWriteMakesNoOwnCopy) {
  if (::geteuid() == 0) GTEST_SKIP() << "the system lets root write any folder";
  testing::TempFolder home("brindlet-copy");
  fs::create_directories(home.path() / "locked");
  std::ofstream(home.path() / "locked" / "brindlet") << "program";
  // Has to follow the writing of the file, since a folder without the write bit refuses new
  // entries. The file stays the user's own, so the folder is what sets this probe apart from the
  // own copy accepted above.
  fs::permissions(home.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  CopyProbe probe;
  probe.program = home.path() / "locked" / "brindlet";
  probe.uid = ::geteuid();
  EXPECT_EQ(find_this_copy(probe).kind, CopyKind::other);
}

TEST(RunAndWait, AProgramsEndAndOutputAreReported) {
  // echo joins its arguments with one space and ends the line, so two arguments come back as one
  // line with its newline kept.
  auto echoed = run_and_wait("/bin/echo", {"install ok", "installed"}, ProgramOutput::read);
  ASSERT_TRUE(echoed);
  EXPECT_TRUE(echoed->exited);
  EXPECT_EQ(echoed->status, 0);
  EXPECT_EQ(echoed->output, "install ok installed\n");

  auto failed = run_and_wait("/bin/sh", {"-c", "echo partial; exit 3"}, ProgramOutput::read);
  ASSERT_TRUE(failed);
  // A nonzero end is still a result, not an empty optional: the status and the output written
  // before the exit both arrive.
  EXPECT_EQ(failed->status, 3);
  EXPECT_EQ(failed->output, "partial\n");

  // $$ is the shell's own process number, so the shell dies by a signal instead of exiting, which
  // is what exited tells apart.
  auto killed = run_and_wait("/bin/sh", {"-c", "kill -9 $$"});
  ASSERT_TRUE(killed);
  EXPECT_FALSE(killed->exited);

  // Past the kept part, the rest is read and dropped: the program ends.
  auto long_output = run_and_wait("/bin/sh", {"-c", "head -c 300000 /dev/zero"}, ProgramOutput::read);
  ASSERT_TRUE(long_output);
  EXPECT_EQ(long_output->status, 0);
  // Of 300000 bytes the first 65536 are kept and 234464 dropped. If reading stopped at the limit,
  // the program could block on a full pipe and the wait would not end.
  EXPECT_EQ(long_output->output.size(), 64u * 1024u);

  // No shell in between: the argument is one argument, never a command.
  auto literal = run_and_wait("/bin/echo", {"$(echo no); echo no"}, ProgramOutput::read);
  ASSERT_TRUE(literal);
  EXPECT_EQ(literal->output, "$(echo no); echo no\n");

  // A program that cannot be started gives an empty optional, so callers must test the result
  // before reading its status.
  EXPECT_FALSE(run_and_wait("/nonexistent/program", {}));
}

}  // namespace
}  // namespace brindlet
