/*
 * Builds trees of real files, folders and links in a temporary folder and checks which of them are
 * listed, read or refused. The listing tests turn the paths they get into keys relative to the
 * root, so the expected lists hold wherever the temporary folder lies. The key test alone touches
 * no disk: it works on path text.
 */
#include "builds/file_walk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

void write_bytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
  // before a test reads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> keys_of(const fs::path& folder, const std::vector<fs::path>& paths) {
  std::vector<std::string> keys;
  for (const fs::path& path : paths) keys.push_back(file_key(folder, path));
  return keys;
}

TEST(ListFiles, TheExtensionAndTheDepthPickTheFiles) {
  testing::TempFolder tmp;
  const fs::path root = tmp.path();
  for (const char* name : {"Storm Bow.xml", "UPPER.XML", "b.c.xml", ".xml", "x.xml.bak", "x.xmlx", "xml", "a.build",
                           "1/one.xml", "1/2/two.xml", "1/2/3/three.xml", "1/2/3/4/four.xml", "league/Storm Bow.xml"}) {
    write_bytes(root / name, "<x/>");
  }
  fs::create_directories(root / "folder.xml");
  // Were this link entered, "linked/one.xml" would be listed beside "1/one.xml".
  fs::create_directory_symlink(root / "1", root / "linked");
  fs::create_symlink(root / "Storm Bow.xml", root / "z link.xml");

  EXPECT_EQ(keys_of(root, list_files(root, "xml", 4)),
            (std::vector<std::string>{"1/2/3/three.xml", "1/2/two.xml", "1/one.xml", "Storm Bow.xml", "UPPER.XML",
                                      "b.c.xml", "league/Storm Bow.xml", "z link.xml"}))
      << "four levels below is too deep; a folder or a link to one is not entered or listed";
  // Depth 1 is the root's own files; "1/2/3/three.xml" needs depth 4.
  EXPECT_EQ(keys_of(root, list_files(root, "xml", 1)),
            (std::vector<std::string>{"Storm Bow.xml", "UPPER.XML", "b.c.xml", "z link.xml"}));
  EXPECT_EQ(keys_of(root, list_files(root, "build", 1)), (std::vector<std::string>{"a.build"}));
  EXPECT_TRUE(list_files(root / "missing", "xml", 4).empty());
  EXPECT_TRUE(list_files(root / "Storm Bow.xml", "xml", 4).empty()) << "a file is no folder";
}

TEST(ListFiles, AtMost300FilesOverAllLevels) {
  testing::TempFolder tmp;
  const fs::path root = tmp.path();
  for (int i = 0; i < 10; ++i) write_bytes(root / "a" / ("sub" + std::to_string(i) + ".xml"), "");
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "b%03d.xml", i);
    write_bytes(root / name, "");
  }
  // There are 310 files. The ten under "a" sort first and use up ten places, which leaves 290 for
  // b000 to b289.
  const std::vector<fs::path> listed = list_files(root, "xml", 4);
  ASSERT_EQ(listed.size(), kMostListedFiles);
  EXPECT_EQ(file_key(root, listed.front()), "a/sub0.xml");
  EXPECT_EQ(file_key(root, listed.back()), "b289.xml");
}

TEST(ReadTextFile, OnlyARegularFileOfUtf8WithinTheCap) {
  testing::TempFolder tmp;
  const fs::path root = tmp.path();
  write_bytes(root / "ok.xml", "Sturmbogen \xC3\xA4");
  // A lone \xE4 opens a three-byte UTF-8 sequence that never follows, so the text is not valid
  // UTF-8.
  write_bytes(root / "latin1.xml", "Sturmbogen \xE4");
  write_bytes(root / "cap.xml", std::string(kBuildFileBytes, 'a'));
  write_bytes(root / "over.xml", std::string(kBuildFileBytes + 1, 'a'));
  fs::create_directories(root / "folder.xml");
  // The link's target reads well by itself, so the refusal below comes from the link.
  fs::create_symlink(root / "ok.xml", root / "link.xml");

  EXPECT_EQ(read_text_file(root / "ok.xml"), "Sturmbogen \xC3\xA4");
  EXPECT_EQ(read_text_file(root / "cap.xml").value_or("").size(), kBuildFileBytes);
  for (const char* refused : {"latin1.xml", "over.xml", "folder.xml", "link.xml", "missing.xml"}) {
    EXPECT_FALSE(read_text_file(root / refused)) << refused;
  }
}

TEST(FileKey, RelativePartsJoinedWithASlash) {
  const fs::path root = "/home/u/Documents/Path of Building (PoE2)/Builds";
  EXPECT_EQ(file_key(root, root / "league" / "Storm Bow.xml"), "league/Storm Bow.xml");
  EXPECT_EQ(file_key(root, root / "Storm Bow.xml"), "Storm Bow.xml");
  EXPECT_EQ(file_key(root, "/elsewhere/x.xml"), "/elsewhere/x.xml");
  // The byte that is not UTF-8 becomes U+FFFD, three bytes long in UTF-8.
  EXPECT_EQ(file_key(root, root / "bad\xE4.xml"), "bad\xEF\xBF\xBD.xml");
  EXPECT_EQ(file_stem_text(root / "league" / "Storm Bow.v2.xml"), "Storm Bow.v2");
}

}  // namespace
}  // namespace brindlet
