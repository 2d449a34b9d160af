/*
 * Turns a pasted link into the text behind it: the refused host is tested first, then the link is
 * mapped to its site's code address, and only then is a client built and one request sent. Each
 * way to fail returns a sentence for the player.
 */
#include "builds/build_download.h"

#include "base/unicode_text.h"
#include "net/http_client.h"

namespace brindlet {

namespace {

// Plain ASCII bytes are stepped over singly; any other goes to next_code_point, which moves `pos`
// on and gives a negative value for a malformed sequence. Empty text passes.
bool is_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
    } else if (next_code_point(text, pos) < 0) {
      return false;
    }
  }
  return true;
}

Error link_not_opened() { return fail("This link can't be opened. Check it and your internet, then try again."); }

}  // namespace

Result<std::string> download_build_code(std::string_view link, const BuildSiteTable& sites,
                                        const std::atomic<bool>* stop) {
  // A plain text test on purpose: any link naming that site is turned away
  // before anything is asked of it.
  if (!sites.refused_host.empty() && link.find(sites.refused_host + "/") != std::string_view::npos) {
    return fail(
        "Mobalytics doesn't let apps read its pages. Download the build file there, then add it under Game's builds.");
  }
  const std::optional<std::string> address = normalise_build_link(link, sites.codes);
  if (!address) return fail("This site can't be read from here. Copy the build's code there and paste it instead.");

  Result<HttpClient> client = build_http_client(kBuildImportHttpSeconds, stop);
  if (!client) return link_not_opened();
  HttpRequest request;
  request.url = *address;
  // Set with keep_first so that a longer answer is cut at the limit.
  request.max_body_bytes = kBuildCodeAnswerBytes;
  request.keep_first = true;
  HttpResult answer = client->send(request);
  if (!answer || (answer->status >= 400 && answer->status <= 599)) return link_not_opened();
  std::string body = std::move(answer->body);
  if (!is_utf8(body)) body.clear();
  return body;
}

}  // namespace brindlet
