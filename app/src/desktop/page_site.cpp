/*
 * Builds the PageSite through which the web views reach the program: its callbacks serve assets,
 * decide on navigation, pass page calls to the command handler and turn pasted pictures into
 * scripts. Each callback first checks the URI it is given, the served or target address for assets
 * and navigation and the shown page for calls and pictures. An accepted call travels through
 * serve_call to the handler, and its answer returns through the PageReply under the id the page
 * sent.
 */
#include "desktop/page_site.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "base/base64.h"
#include "overlay/notes_commands.h"
#include "shell/assets.h"
#include "shell/page_bridge.h"

namespace brindlet {

namespace {

// The file name a pasted picture of each kind takes.
struct PictureKind {
  std::string_view type;
  const char* file_name;
};
// Tied by position to kPastedPictureTypes: reordering that array without this one would give
// pictures the wrong file name.
constexpr std::array<PictureKind, 4> kKinds{{{kPastedPictureTypes[0], "pasted.png"},
                                             {kPastedPictureTypes[1], "pasted.jpg"},
                                             {kPastedPictureTypes[2], "pasted.gif"},
                                             {kPastedPictureTypes[3], "pasted.webp"}}};

// Each started group of three bytes takes four characters, so 4 bytes give (4 + 2) / 3 * 4 = 8.
// The limit of 12,582,912 bytes gives 16,777,216 characters, and one byte more gives 16,777,220.
constexpr std::size_t base64_length(std::size_t bytes) { return (bytes + 2) / 3 * 4; }
// The largest picture handed over is exactly the largest the notes take.
static_assert(base64_length(kLargestPastedPicture) <= kLongestPictureData);
static_assert(base64_length(kLargestPastedPicture + 1) > kLongestPictureData);

const PictureKind* kind_of(std::string_view type) {
  for (const PictureKind& kind : kKinds) {
    if (type == kind.type) return &kind;
  }
  return nullptr;
}

// A call from another page, without text or unreadable is refused, as no id is known to answer
// under. Later outcomes, an unknown command included, are answers that carry the id.
void serve_call(const CommandHandler& handler, std::string_view label, std::string_view shown,
                std::optional<std::string_view> text, const std::shared_ptr<PageReply>& reply) {
  if (!is_bridged_page(shown) || !text) return reply->refuse(std::string(kPageRefusedText));
  auto read = read_page_call(*text);
  if (!read) return reply->refuse(read.error());
  CommandCall call = std::move(read->call);
  // The window is named by the view's label, not by anything the page wrote.
  call.window = std::string(label);
  const std::uint64_t id = read->id;
  // Holding the reply by shared pointer lets a handler answer after this function has returned.
  call.respond = [reply, id](CommandAnswer answer) { reply->answer(page_answer(id, answer)); };
  // Copied because the call is moved into the handler, while the not-found text still needs the
  // name.
  std::string name_text = call.name;
  if (!handler(std::move(call)))
    reply->answer(page_answer(id, CommandAnswer::error(command_not_found_text(name_text))));
}

}  // namespace

PageSite page_site(const CommandHandler* handler) {
  PageSite site;
  site.scheme = std::string(kPageScheme);
  site.origin = std::string(kPageOrigin);
  site.bridge_script = [](std::string_view channel) { return page_bridge_script(channel); };
  site.serve = [](std::string_view uri, std::string_view path) -> Result<ServedPage> {
    if (!is_own_page_uri(uri)) return fail("asset not found: " + std::string(uri));
    auto served = serve_asset(path);
    if (!served) return std::move(served).take_error();
    return ServedPage{std::move(served->bytes), std::move(served->content_type), std::move(served->policy)};
  };
  site.may_show = [](std::string_view uri) { return is_own_page_uri(uri); };
  site.on_call = [handler](std::string_view label, std::string_view shown, std::optional<std::string_view> text,
                           std::shared_ptr<PageReply> reply) { serve_call(*handler, label, shown, text, reply); };
  // Only the program's own pages get what the player copied.
  site.pasted_picture = [](std::string_view shown, std::string_view type,
                           std::string_view bytes) -> std::optional<std::string> {
    if (!is_bridged_page(shown)) return std::nullopt;
    return pasted_picture_script(type, bytes);
  };
  return site;
}

// The picture travels inside the script as Base64. In the page, atob yields one character per
// byte, and these are copied into a Uint8Array and wrapped in a File. The event goes to the
// focused element, or to the body when there is none, and bubbles to listeners further up.
std::optional<std::string> pasted_picture_script(std::string_view type, std::string_view bytes) {
  const PictureKind* kind = kind_of(type);
  if (!kind || bytes.size() > kLargestPastedPicture) return std::nullopt;
  const std::string data = base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  // Base64, the type and the name hold no quote or backslash.
  std::string script = "(() => { const text = atob('" + data +
                       "');"
                       " const bytes = new Uint8Array(text.length);"
                       " for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);"
                       " const clipboardData = new DataTransfer();"
                       " clipboardData.items.add(new File([bytes], '" +
                       kind->file_name + "', { type: '" + std::string(kind->type) +
                       "' }));"
                       " const target = document.activeElement || document.body;"
                       " if (target) target.dispatchEvent(new ClipboardEvent('paste', { clipboardData, bubbles: true, "
                       "cancelable: true }));"
                       " })();";
  return script;
}

}  // namespace brindlet
