// A pasted build code or build link: the link told and turned into its
// download address, the code inflated (within its cap) and read as a
// Path of Building document, the build then kept in builds.json.
#include <string>

#include "builds/build_code.h"
#include "builds/builds.h"
#include "fuzz_support.h"

namespace {

using namespace brindlet;

BuildSites stand_in_sites() {
  const std::string address = "http://127.0.0.1:1";
  BuildSites sites;
  sites.sharing = {"share.test", address};
  sites.service = {"codes.test", address};
  sites.economy = {"ninja.test", address};
  sites.database = {"db.test", address};
  sites.first_paste = {"paste1.test", address};
  sites.second_paste = {"paste2.test", address};
  sites.guide = {"guide.test", address};
  return sites;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const BuildSites sites = stand_in_sites();
  const std::string_view text = input_text(data, size);
  if (is_build_link_text(text)) {
    if (auto link = normalise_build_link(text, sites)) {
      expect(link->starts_with("http://127.0.0.1:1/"), "a build link leads only to its site", *link);
    }
  }
  auto document = decode_build_document(text);
  if (!document) return 0;
  expect(document->size() <= kBuildDocumentCap, "an inflated build code stays within its cap");
  if (auto build = decode_build_code(text)) {
    build->id = 1;
    Builds builds;
    builds.last = 1;
    builds.all.push_back(std::move(build).value());
    const std::string written = write_builds(builds);
    expect(read_builds(written).ok(), "a build of a code reads back from builds.json", written);
  }
  return 0;
}
