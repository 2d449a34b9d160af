/*
 * Checks how a pasted build code becomes a build: base64 of either alphabet is undone, the zlib
 * stream is inflated up to a cap, the bytes must be valid UTF-8, and the XML is read into stages
 * of gear. The helpers run the first steps backwards, zlib_of and then code_of, so a test can
 * spoil one step and leave the others intact. Faults in decoding share one message for the player,
 * while an export whose items are in no set has its own. The last tests turn links into the
 * address a code is fetched from, using made-up hosts. Tests that read the shared sample files
 * start with a macro for that data.
 */
#include "builds/build_code.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <span>
#include <sstream>

#include "base/base64.h"
#include "builds/build_identity.h"
#include "builds/builds_file.h"
#include "builds/pob_xml.h"
#include "support/deflate_repeated.h"
#include "support/largest_build_code.h"
#include "support/test_data.h"

namespace brindlet {
namespace {

using testing::deflate_repeated;
using testing::DeflateWrap;

// Written out here rather than taken from build_import_error_text, so a change of wording fails
// these tests; ErrorTexts ties it to BuildImportError::incomplete.
const std::string kIncomplete = "This code isn't complete. Copy all of it from Path of Building and paste it again.";

// Reads in binary because the decoded XML is compared byte for byte, and translated line ends
// would break that. A file that can't be opened gives an empty string, not an error, so a caller
// must check for that itself.
std::string shared_file(const std::string& name) {
  std::ifstream in(std::string(BRINDLET_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// `size` goes in as the room available, which compressBound makes large enough for the worst case,
// and comes back as the length written. Without the resize the stream would carry zero bytes after
// its checksum.
std::string zlib_of(std::string_view text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  // EXPECT and not ASSERT: a fatal assertion returns without a value, so it doesn't compile in a
  // function that returns a string.
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                     static_cast<uLong>(text.size())),
            Z_OK);
  out.resize(size);
  return out;
}

// Base64url without padding, the form the planner writes.
std::string code_of(std::string_view bytes) {
  std::string text = base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  while (!text.empty() && text.back() == '=') text.pop_back();
  // The two alphabets differ in these two characters alone, so swapping them is the whole
  // conversion.
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return text;
}

// Each code must give a document with the planner's root element; the witch code is also compared
// with its stored export in full, which would show a lost or changed byte that the search for the
// root can't.
TEST(BuildCode, RealCodesDecodeToTheirExports) {
  BRINDLET_NEEDS_SHARED_DATA();
  const char* codes[] = {"witch-90-minimal", "monk-13-imported", "sorceress-chronomancer-97"};
  for (const char* name : codes) {
    const std::string code = shared_file(std::string("pob/codes/") + name + ".code.txt");
    ASSERT_FALSE(code.empty()) << name;
    Result<std::string> xml = decode_build_document(code);
    ASSERT_TRUE(xml.ok()) << name << ": " << xml.error();
    EXPECT_NE(xml->find("<PathOfBuilding"), std::string::npos) << name;
  }
  const std::string xml = shared_file("pob/xml/witch-90-minimal.xml");
  ASSERT_FALSE(xml.empty());
  Result<std::string> decoded = decode_build_document(shared_file("pob/codes/witch-90-minimal.code.txt"));
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(*decoded, xml);
}

TEST(BuildCode, PastedFormsReadLikeTheBareCode) {
  BRINDLET_NEEDS_SHARED_DATA();
  // The real code is in the standard alphabet; its padded form needs one "=".
  const std::string xml = shared_file("pob/xml/witch-90-minimal.xml");
  const std::string standard = shared_file("pob/codes/witch-90-minimal.code.txt");
  // Without a "+" or "/" in the sample, the standard and mixed forms below would equal the bare
  // code and prove nothing about the alphabets.
  ASSERT_NE(standard.find_first_of("+/"), std::string::npos);
  std::string code = standard;
  for (char& c : code) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  const std::string stream = zlib_of("<PathOfBuilding/>");
  // Base64 pads only when the byte count is not a multiple of three, so this makes sure that the
  // padded form really ends in "=".
  ASSERT_NE(stream.size() % 3, 0u);
  const std::string padded =
      base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()));
  ASSERT_EQ(padded.back(), '=');
  Result<std::string> from_padded = decode_build_document(padded);
  ASSERT_TRUE(from_padded.ok());
  EXPECT_EQ(*from_padded, "<PathOfBuilding/>");
  EXPECT_EQ(*decode_build_document(code_of(stream)), "<PathOfBuilding/>");

  std::string broken;
  // Lines of 20 characters ended with CR and LF; substr stops at the end of the code, so a shorter
  // last line needs no special case.
  for (std::size_t i = 0; i < code.size(); i += 20) broken += code.substr(i, 20) + "\r\n";
  // White space may stand anywhere, even as the multi-byte spaces of Unicode, and the alphabet may
  // change halfway. The last form has one "=" more than the code needs and must still decode, so
  // padding at the end is not held to an exact count.
  const std::string forms[] = {
      code,
      code + "\n",
      broken,
      "  " + code.substr(0, 10) + " \t" + code.substr(10) + "  ",
      code.substr(0, 7) + "\xC2\xA0" + code.substr(7) + "\xE2\x80\x83",  // no-break and em spaces
      standard,
      code.substr(0, code.size() / 2) + standard.substr(code.size() / 2),  // the alphabets mixed
      code + "==",
  };
  for (const std::string& form : forms) {
    Result<std::string> decoded = decode_build_document(form);
    ASSERT_TRUE(decoded.ok()) << form;
    EXPECT_EQ(*decoded, xml) << form;
  }
}

// A zlib stream whose code ends in a group of two characters, four of
// whose bits carry no data.
std::string stream_with_loose_bits() {
  std::string text = "<PathOfBuilding/>";
  std::string stream = zlib_of(text);
  // One byte left over after the groups of three is 8 bits, spread over two characters of 6 bits
  // each: 12 bits, of which 4 are unused. Spaces after the root element change the compressed
  // length until it leaves that remainder.
  while (stream.size() % 3 != 1) {
    text += ' ';
    stream = zlib_of(text);
  }
  return stream;
}

TEST(BuildCode, FaultsAtEveryStepAreIncomplete) {
  const std::string good = code_of(zlib_of("<PathOfBuilding/>"));
  std::string bad_checksum = zlib_of("<PathOfBuilding/>");
  // A zlib stream ends with the Adler-32 checksum of its data, so flipping a bit of the last byte
  // leaves data that inflates normally and fails only the final comparison.
  bad_checksum.back() = static_cast<char>(bad_checksum.back() ^ 1);
  std::string bad_header = zlib_of("<PathOfBuilding/>");
  // The low four bits of a zlib stream's first byte name the method, and 8 is deflate; 0x79 makes
  // them 9.
  bad_header[0] = 0x79;
  const std::string loose = code_of(stream_with_loose_bits());
  ASSERT_EQ(loose.size() % 4, 2u);
  // The untouched code must decode, or the failure expected of loose_bits could have some other
  // cause than the changed bit.
  ASSERT_TRUE(decode_build_document(loose).ok());
  std::string loose_bits = loose;
  // With its four low bits clear, the last character can only be A, Q, g or w (values 0, 16, 32
  // and 48). Adding one gives B, R, h or x, still in the alphabet, so the fault is the set bit and
  // not a foreign character.
  loose_bits.back() = static_cast<char>(loose_bits.back() + 1);  // a low bit set, the data bits as they were

  // The cases go from the characters and their groups, through the zlib stream, to the UTF-8 of
  // the inflated text. A last group of one character is a fault because its 6 bits can't make a
  // byte.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"only white space", " \n\t "},
      {"a character outside both alphabets", good.substr(0, 8) + "*" + good.substr(8)},
      {"a stray byte", good.substr(0, 8) + "\xFF" + good.substr(8)},
      {"padding inside", good.substr(0, 8) + "=" + good.substr(8)},
      {"a last group of one character", good.substr(0, good.size() - good.size() % 4) + "A"},
      {"cut short", good.substr(0, good.size() / 2)},
      {"the last character dropped", good.substr(0, good.size() - 1)},
      {"unused bits set", loose_bits},
      {"a wrong checksum", code_of(bad_checksum)},
      {"a bad header", code_of(bad_header)},
      {"not a zlib stream", code_of("<PathOfBuilding/>")},
      {"invalid UTF-8", code_of(zlib_of("<a>\xFF\xFE</a>"))},
      {"an encoded surrogate", code_of(zlib_of("<a>\xED\xA0\x80</a>"))},
      {"an overlong form", code_of(zlib_of("<a>\xC0\xAF</a>"))},
      {"a sequence cut at the end", code_of(zlib_of("<a>\xE2\x82"))},
  };
  for (const auto& c : cases) {
    Result<std::string> decoded = decode_build_document(c.text);
    ASSERT_FALSE(decoded.ok()) << c.what;
    EXPECT_EQ(decoded.error(), kIncomplete) << c.what;
    EXPECT_EQ(decoded.kind(), ErrorKind::player) << c.what;
  }
}

TEST(BuildCode, CodesDecodeToBuildsOfSourceCode) {
  // The smallest content that gives gear: the slot points to the item by id, the set's title
  // becomes the stage's name, and the line after the rarity becomes the gear's base.
  const std::string set = R"(<Items><Item id="1">Rarity: NORMAL
Iron Cap</Item><ItemSet id="1" title="Act 1"><Slot name="Helmet" itemId="1"/></ItemSet></Items>)";
  const std::string witch = code_of(zlib_of("<P><Build className=\"Witch\" level=\"12\"/>" + set + "</P>"));
  std::string spaced;
  for (std::size_t i = 0; i < witch.size(); i += 10) spaced += " " + witch.substr(i, 10) + "\n";
  // With no `error` the code must decode and `name` is the build's expected name, taken from the
  // class and empty without one; otherwise `name` is not looked at. Items without a set mean a
  // build with no gear, but a document with no items element at all counts as incomplete.
  const struct {
    const char* what;
    std::string code;
    std::optional<std::string> error;
    std::string name;
  } cases[] = {
      {"an export with a class", witch, std::nullopt, "Witch"},
      {"the same code spaced over lines", spaced, std::nullopt, "Witch"},
      {"an export without a class", code_of(zlib_of("<P><Build/>" + set + "</P>")), std::nullopt, ""},
      {"items but no item set",
       code_of(zlib_of("<P><Build className=\"Witch\"/><Items><Item id=\"1\">Rarity: NORMAL\nCap</Item></Items></P>")),
       "This build has no gear in it.", ""},
      {"text that is not XML", code_of(zlib_of("Rarity: RARE\nDoom Grip")), kIncomplete, ""},
      {"an export without its items", code_of(zlib_of("<P><Build className=\"Witch\"/></P>")), kIncomplete, ""},
      {"a document type declaration", code_of(zlib_of("<!DOCTYPE P><P><Build/>" + set + "</P>")), kIncomplete, ""},
      {"an export cut short", code_of(zlib_of("<P><Build/>" + set)), kIncomplete, ""},
      {"empty", "", kIncomplete, ""},
      {"a character outside both alphabets", witch.substr(0, 4) + "*" + witch.substr(4), kIncomplete, ""},
  };
  for (const auto& c : cases) {
    Result<Build> build = decode_build_code(c.code);
    if (c.error) {
      ASSERT_FALSE(build.ok()) << c.what;
      EXPECT_EQ(build.error(), *c.error) << c.what;
      EXPECT_EQ(build.kind(), ErrorKind::player) << c.what;
      // A failed result holds no build, so the checks below must not be reached.
      continue;
    }
    ASSERT_TRUE(build.ok()) << c.what << ": " << build.error();
    EXPECT_EQ(build->source, BuildSource::code) << c.what;
    EXPECT_EQ(build->name, c.name) << c.what;
    ASSERT_EQ(build->stages.size(), 1u) << c.what;
    EXPECT_EQ(build->stages[0].name, "Act 1") << c.what;
    ASSERT_EQ(build->stages[0].gear.size(), 1u) << c.what;
    EXPECT_EQ(build->stages[0].gear[0].base, "Iron Cap") << c.what;
  }
}

// A short code of one item of 1,000 mod lines named by 1,000 slots of one
// name: one gear of the most mod lines kept, not a million lines.
TEST(BuildCode, ASmallCodeOfManySlotsStaysSmall) {
  std::string xml =
      "<PathOfBuilding2><Build/><Items activeItemSet=\"1\"><Item id=\"1\">Rarity: RARE\nDoom Crown\nIron Hat\n";
  // The values run from 10 to 99 and repeat every 90 lines, which lets the text compress to a code
  // of under 1,000 characters.
  for (int i = 0; i < 1000; ++i) xml += "+" + std::to_string(i % 90 + 10) + " to maximum Life\n";
  xml += "</Item><ItemSet id=\"1\">";
  for (int i = 0; i < 1000; ++i) xml += "<Slot name=\"Helmet\" itemId=\"1\"/>";
  xml += "</ItemSet></Items></PathOfBuilding2>";
  const std::string code = code_of(zlib_of(xml));
  EXPECT_LT(code.size(), 1000u);
  Result<Build> build = decode_build_code(code);
  ASSERT_TRUE(build.ok()) << build.error();
  ASSERT_EQ(build->stages.size(), 1u);
  ASSERT_EQ(build->stages[0].gear.size(), 1u);
  EXPECT_EQ(build->stages[0].gear[0].mods.size(), kMostGearMods);
  EXPECT_LT(write_builds(Builds{1, 1, {*build}}).size(), 4000u);
}

// The most builds adding allows fit in builds.json even when each is made
// of the largest code: a control character, written as an escape of six
// bytes, is not kept, and what builds.json writes of other characters is
// what bounds a build.
TEST(BuildCode, TheMostBuildsOfTheLargestCodesAllFitInBuildsJson) {
  const struct {
    const char* what;
    char fill;
  } cases[] = {{"control characters", '\x01'}, {"backslashes", '\\'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string code = testing::largest_build_code(c.fill);
    EXPECT_LT(code.size(), 4000u);
    Result<Build> build = decode_build_code(code);
    ASSERT_TRUE(build.ok()) << build.error();
    EXPECT_LE(written_bytes(*build), kBuildBytes);
    Builds builds;
    for (std::size_t i = 0; i < kMostBuilds; ++i) {
      // place_build takes the build by move, so each round needs a copy. Builds from codes are
      // never matched with one another, so each copy is added as a new build instead of refreshing
      // the one before.
      Build copy = *build;
      copy.name = "Largest " + std::to_string(i + 1);
      ASSERT_TRUE(place_build(builds, std::move(copy)).ok()) << i;
    }
    const std::string bytes = write_builds(builds);
    EXPECT_LE(bytes.size(), kBuildsFileBytes);
    // Reading the bytes back shows that the reader accepts a full file too, not just that its size
    // is within the bound.
    Result<Builds> read = read_builds(bytes);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->all.size(), kMostBuilds);
  }
}

TEST(BuildCode, ErrorTexts) {
  EXPECT_EQ(build_import_error_text(BuildImportError::unreadable),
            "This file can't be read. Save it again in Path of Building.");
  EXPECT_EQ(build_import_error_text(BuildImportError::incomplete), kIncomplete);
  EXPECT_EQ(build_import_error_text(BuildImportError::no_gear), "This build has no gear in it.");
}

TEST(BuildCodeInflate, TheCapIsExactAndNothingPastItIsKept) {
  // With a cap of 1,000, a text of exactly 1,000 bytes is whole and one of 1,001 is cut. A cut
  // result reports the cap as its size but hands over no bytes, so a caller can't take the first
  // part for the whole text.
  const struct {
    std::size_t size;
    InflateEnd end;
    std::size_t kept;
  } cases[] = {
      {0, InflateEnd::whole, 0},     {999, InflateEnd::whole, 999},      {1000, InflateEnd::whole, 1000},
      {1001, InflateEnd::cut, 1000}, {1'000'000, InflateEnd::cut, 1000},
  };
  for (const auto& c : cases) {
    Inflated inflated = inflate_zlib_capped(zlib_of(std::string(c.size, 'b')), 1000);
    EXPECT_EQ(inflated.end, c.end) << c.size;
    EXPECT_EQ(inflated.size, c.kept) << c.size;
    EXPECT_EQ(inflated.bytes, c.end == InflateEnd::whole ? std::string(c.size, 'b') : "") << c.size;
  }
  // A stream without its last bytes never ended.
  const std::string stream = zlib_of(std::string(500, 'b'));
  // Two of the checksum's four bytes are missing here. The 500 bytes of text are there in full,
  // yet the end must be `bad`, not `whole`.
  EXPECT_EQ(inflate_zlib_capped(stream.substr(0, stream.size() - 2), 1000).end, InflateEnd::bad);
}

// A run of "a" is no XML, but decode_build_document stops at checked text and leaves the XML to
// decode_build_code, so the length alone decides here.
TEST(BuildCodeInflate, ADocumentOfExactlyTheCapReadsAndOneByteMoreDoesNot) {
  Result<std::string> at_cap =
      decode_build_document(code_of(deflate_repeated('a', kBuildDocumentCap, DeflateWrap::zlib)));
  ASSERT_TRUE(at_cap.ok()) << at_cap.error();
  EXPECT_EQ(at_cap->size(), kBuildDocumentCap);
  Result<std::string> past =
      decode_build_document(code_of(deflate_repeated('a', kBuildDocumentCap + 1, DeflateWrap::zlib)));
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(past.error(), kIncomplete);
}

TEST(BuildCodeInflate, AStreamOfOneGibibyteStopsAtTheCap) {
  const std::string stream = deflate_repeated(' ', std::size_t{1} << 30, DeflateWrap::zlib);
  // Deflate shrinks a run of one character by about a thousand to one, so the gibibyte arrives as
  // roughly a mebibyte; the limit here is 2 MiB. A short input therefore says nothing about how
  // much it inflates to, and the cap has to count output.
  ASSERT_LT(stream.size(), 2u << 20);
  Inflated inflated = inflate_zlib_capped(stream, kBuildDocumentCap);
  EXPECT_EQ(inflated.end, InflateEnd::cut);
  EXPECT_EQ(inflated.size, kBuildDocumentCap);
  EXPECT_TRUE(inflated.bytes.empty());
  Result<Build> decoded = decode_build_code(code_of(stream));
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error(), kIncomplete);
}

// Each role pairs the host a link is matched by with the start of the address it gives. The two
// differ for `service`, which shows that the result is built from the address and not from the
// host in the link.
BuildSites test_sites() {
  BuildSites sites;
  sites.sharing = {"share.test", "https://share.test"};
  sites.service = {"codes.test", "https://api.codes.test"};
  sites.economy = {"ninja.test", "https://ninja.test"};
  sites.database = {"db.test", "https://db.test"};
  sites.first_paste = {"paste1.test", "https://paste1.test"};
  sites.second_paste = {"paste2.test", "https://paste2.test"};
  sites.guide = {"guide.test", "https://guide.test"};
  return sites;
}

TEST(BuildLink, EachRoleGivesItsAddress) {
  // The longest id accepted; the case with one more "x", 65 characters, is refused.
  const std::string id64(64, 'x');
  const struct {
    std::string link;
    std::optional<std::string> address;
  } cases[] = {
      {"https://share.test/abc123/?x=1#top", "https://share.test/pob/abc123"},
      {" \thttp://www.share.test/abc123\n", "https://share.test/pob/abc123"},
      {"share.test/abc123#top/more", "https://share.test/pob/abc123"},
      {"https://codes.test/XyZ/raw", "https://api.codes.test/XyZ/raw"},
      {"https://api.codes.test/XyZ/raw", "https://api.codes.test/XyZ/raw"},
      {"https://ninja.test/poe2/pob/Ab-9_z", "https://ninja.test/poe2/pob/raw/Ab-9_z"},
      {"https://ninja.test/poe2/pob/raw/Ab-9_z/raw/", "https://ninja.test/poe2/pob/raw/Ab-9_z"},
      {"https://ninja.test/poe2/builds/Ab", std::nullopt},
      {"https://ninja.test/poe2/pob", std::nullopt},
      {"https://db.test/us/poe2/pob/q1", "https://db.test/pob/q1/raw"},
      {"https://db.test/us/build/q1", std::nullopt},
      {"https://paste1.test/p0Q", "https://paste1.test/paste/p0Q/raw"},
      {"https://paste2.test/raw/p0Q", "https://paste2.test/raw/p0Q"},
      {"https://guide.test/poe2/pob/g7", "https://guide.test/poe2/api/pob/g7"},
      {"https://guide.test/poe2/builds/g7", std::nullopt},
      // The guide site whose pages can't be read is a host of its own.
      {"https://guides.test/poe2/pob/g7", std::nullopt},
      {"https://share.test/" + id64, "https://share.test/pob/" + id64},
      {"https://share.test/" + id64 + "x", std::nullopt},
      {"https://share.test/a.b", std::nullopt},
      {"https://share.test/a%20b", std::nullopt},
      {"https://share.test/a//raw", std::nullopt},
      {"HTTPS://share.test/abc", std::nullopt},
      {"Share.test/abc", std::nullopt},
      {"https://share.test", std::nullopt},
      {"https://share.test/", std::nullopt},
      {"https://share.test/raw/raw/", std::nullopt},
      {"https://share.test:443/abc", std::nullopt},
      {"https://share.test.other.test/abc", std::nullopt},
      {"https://other.test/share.test/abc", std::nullopt},
      {"https://www./abc", std::nullopt},
      {"", std::nullopt},
  };
  const BuildSites sites = test_sites();
  for (const auto& c : cases) {
    EXPECT_EQ(normalise_build_link(c.link, sites), c.address) << c.link;
  }
}

TEST(BuildLink, ARoleWithoutAHostMatchesNothing) {
  BuildSites sites = test_sites();
  sites.second_paste = {};
  EXPECT_EQ(normalise_build_link("https:///abc", sites), std::nullopt);
  EXPECT_EQ(normalise_build_link("https://www./abc", sites), std::nullopt);
}

TEST(BuildLink, LinkTextIsCountedInBytes) {
  // The limit is 299 bytes: "a./" and 296 letters make 299 and pass, and one letter more fails.
  // The two-byte case is 153 characters but 303 bytes. The text must also have a dot and a slash,
  // as "share.test" and "abc/def" show.
  const struct {
    std::string text;
    bool link;
  } cases[] = {
      {"https://share.test/abc", true},
      {"  share.test/abc \n", true},
      {"a./" + std::string(296, 'x'), true},
      {"a./" + std::string(297, 'x'), false},
      // 150 characters of two bytes each: under 299 characters, over 299 bytes.
      {"a./" +
           [] {
             std::string s;
             for (int i = 0; i < 150; ++i) s += "\xC3\xA9";
             return s;
           }(),
       false},
      {"share.test", false},
      {"abc/def", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_build_link_text(c.text), c.link) << c.text;
}

}  // namespace
}  // namespace brindlet
