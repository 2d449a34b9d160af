/*
 * Drives the fake build site with the real HTTP client and compares three things: what was set for
 * a path, what the client got back and what the site logged. The packed bodies are first unpacked
 * with zlib directly, so a fault in the packing shows apart from one in the client.
 */
#include "fake_build_site.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "net/http_client.h"

namespace brindlet {
namespace {

using fake_build::Answer;
using fake_build::FakeBuildSite;

// The size of what a gzip stream unpacks to, and whether it ended well.
std::pair<std::uint64_t, bool> unpacked_size(const std::string& gzip) {
  // Window bits of 15 with 16 added make zlib expect a gzip header and trailer instead of its own
  // format.
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  stream.avail_in = static_cast<uInt>(gzip.size());
  char buffer[1 << 16];
  std::uint64_t size = 0;
  int result = Z_OK;
  // Input that stops before the trailer ends the loop too, with Z_BUF_ERROR, which the caller sees
  // as false.
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    // The buffer is overwritten each round, so its filled part is counted: 3 MiB and 5 bytes make
    // 48 full rounds, then 5.
    size += sizeof buffer - stream.avail_out;
  }
  inflateEnd(&stream);
  return {size, result == Z_STREAM_END};
}

TEST(FakeBuildSite, AnswersTheSetPathsAndLogsEveryRequestWithItsHost) {
  FakeBuildSite site;
  site.answer("/pob/abc123", Answer{200, "eNrLSM3JyQcABiwCFQ=="});
  site.answer("/gone", Answer{404, "gone"});
  site.answer("/page", Answer{200, "<!DOCTYPE html><p>A build guide</p>", "text/html"});
  auto client = *build_http_client(5);

  auto code = client.send(HttpRequest{"GET", site.base() + "/pob/abc123?x=1", {}, ""});
  ASSERT_TRUE(code);
  EXPECT_EQ(code->status, 200);
  EXPECT_EQ(code->body, "eNrLSM3JyQcABiwCFQ==");
  auto page = client.send(HttpRequest{"GET", site.base() + "/page", {}, ""});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->header("content-type"), "text/html");
  // One path has a 404 set for it, the other has no answer set at all.
  for (const char* path : {"/gone", "/elsewhere"}) {
    auto missing = client.send(HttpRequest{"GET", site.base() + path, {}, ""});
    ASSERT_TRUE(missing) << path;
    EXPECT_EQ(missing->status, 404) << path;
  }

  auto log = site.requests();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].method, "GET");
  EXPECT_EQ(log[0].target, "/pob/abc123?x=1");
  EXPECT_EQ(log[0].host, site.base().substr(std::string("http://").size()));
  EXPECT_EQ(log[0].status, 200);
  EXPECT_EQ(log[2].status, 404);
  EXPECT_EQ(log[3].target, "/elsewhere");
}

TEST(FakeBuildSite, AGzipBodyGoesOutAsItIsAndUnpacksInTheClient) {
  // Pieces of a mebibyte: sizes on, around and off their edges.
  for (std::uint64_t size : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{1} << 20, (std::uint64_t{3} << 20) + 5}) {
    auto [unpacked, ended] = unpacked_size(fake_build::gzip_of_repeated('A', size));
    EXPECT_EQ(unpacked, size);
    EXPECT_TRUE(ended) << size;
  }

  FakeBuildSite site;
  site.answer("/raw/small", Answer{200, fake_build::gzip_of("a code of text"), "", true});
  const std::string bomb = fake_build::gzip_of_repeated('A', std::uint64_t{1} << 30);
  // Deflate shrinks a run of one letter about a thousandfold, so a gibibyte packs to about a
  // mebibyte.
  EXPECT_LT(bomb.size(), std::size_t{2} << 20);
  site.answer("/raw/bomb", Answer{200, bomb, "", true});
  auto client = *build_http_client(20);

  auto small = client.send(HttpRequest{"GET", site.base() + "/raw/small", {}, ""});
  ASSERT_TRUE(small);
  EXPECT_EQ(small->body, "a code of text");
  // The gibibyte is cut where the caller's limit says, as it unpacks.
  HttpRequest request{"GET", site.base() + "/raw/bomb", {}, ""};
  // Room for the whole packed body, so that the limit on unpacked bytes is the one that cuts.
  request.max_received_bytes = bomb.size() + 1024;
  request.max_body_bytes = 8388608;
  // Turns running past the limit from an error into an answer holding the first bytes.
  request.keep_first = true;
  auto cut = client.send(request);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->body.size(), 8388608u);
  EXPECT_EQ(cut->body.find_first_not_of('A'), std::string::npos);
}

}  // namespace
}  // namespace brindlet
