/*
 * Builds the script that links a page with the program and translates the texts that pass between
 * them. The page's invoke numbers a call and sends it as JSON; read_page_call turns that text into
 * a PageCall, and page_answer writes the result under the same id with a key json, bytes or error,
 * by which the script tells the outcomes apart. Events go the other way: page_event_script calls
 * the deliver function that the bridge script has defined, and this runs the handlers listed for
 * the name.
 */
#include "shell/page_bridge.h"

#include "base/base64.h"
#include "base/json.h"
#include "shell/assets.h"

namespace brindlet {

namespace {

// The bridge object, before and after the shell's channel.
constexpr std::string_view kScriptHead = R"JS((() => {
  'use strict';
  // A picture, style or text opened as a document gets nothing.
  if (document.contentType !== 'text/html') return;
  const send = ()JS";

// A false channel ends the script before anything is defined. Base64 input is built in pieces of
// 0x8000 bytes because apply passes each byte as an argument and engines limit their number.
// deliver walks a copy of the handlers, so one that listens or unlistens meanwhile does not
// disturb the round, and one that throws does not stop the rest.
constexpr std::string_view kScriptTail = R"JS();
  if (!send) return;
  const listeners = new Map();
  let next = 1;
  let nextCall = 1;
  // Bytes travel as Base64 both ways; answers come as {json}, {bytes} or {error}.
  const toBase64 = (buffer) => {
    const bytes = new Uint8Array(buffer);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  };
  const fromBase64 = (text) => {
    const chars = atob(text);
    const bytes = new Uint8Array(chars.length);
    for (let i = 0; i < chars.length; i++) bytes[i] = chars.charCodeAt(i);
    return bytes.buffer;
  };
  const invoke = async (name, args) => {
    const raw = args instanceof ArrayBuffer ? args : ArrayBuffer.isView(args) ? args.buffer.slice(args.byteOffset, args.byteOffset + args.byteLength) : null;
    const id = nextCall++;
    const message = raw ? { id, name: String(name), bytes: toBase64(raw) } : { id, name: String(name), args: args === undefined ? {} : args };
    let answer;
    try {
      answer = await send(JSON.stringify(message));
    } catch (e) {
      throw e instanceof Error ? e.message : e;
    }
    if ('error' in answer) throw answer.error;
    return 'bytes' in answer ? fromBase64(answer.bytes) : answer.json;
  };
  const listen = async (name, handler) => {
    const id = next++;
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(id, handler);
    return () => { const set = listeners.get(name); if (set) set.delete(id); };
  };
  const deliver = (name, payload) => {
    const set = listeners.get(name);
    if (!set) return;
    for (const handler of [...set.values()]) {
      try { handler({ event: name, payload }); } catch (e) { console.error(e); }
    }
  };
  Object.defineProperty(window, '__BRINDLET__', { value: Object.freeze({ core: Object.freeze({ invoke }), event: Object.freeze({ listen }) }) });
  Object.defineProperty(window, '__BRINDLET_DELIVER__', { value: deliver });
})();)JS";

}  // namespace

std::string page_bridge_script(std::string_view channel) {
  std::string script;
  script.reserve(kScriptHead.size() + channel.size() + kScriptTail.size());
  script += kScriptHead;
  // Goes in unescaped between the head's "(" and the tail's ")", so it must be one complete
  // expression.
  script += channel;
  script += kScriptTail;
  return script;
}

bool is_bridged_page(std::string_view uri) {
  if (!is_own_page_uri(uri)) return false;
  // Counts on the check above: substr throws for a URI shorter than the origin.
  std::string_view path = uri.substr(kPageOrigin.size());
  // With neither mark found the whole path stays; "/a.html?x=1#b" is cut to "/a.html".
  path = path.substr(0, path.find_first_of("?#"));
  return serves_page(path);
}

Result<PageCall> read_page_call(std::string_view text) {
  auto parsed = read_json_value(text);
  if (!parsed || !parsed->is_object()) return fail("unreadable page call");
  const Json& message = *parsed;
  auto id = message.find("id");
  auto name = message.find("name");
  // A negative id would wrap to a huge number in the unsigned read below. So 7 passes, while -1,
  // 7.0 and "7" are refused.
  bool counted =
      id != message.end() && id->is_number_integer() && (id->is_number_unsigned() || id->get<std::int64_t>() >= 0);
  if (!counted) return fail("page call without an id");
  if (name == message.end() || !name->is_string()) return fail("page call without a name");
  PageCall out;
  out.id = id->get<std::uint64_t>();
  out.call.name = name->get<std::string>();
  // Bytes win over args when a message holds both, and bad bytes fail the call instead of falling
  // back to args.
  if (auto bytes = message.find("bytes"); bytes != message.end()) {
    // The type is checked first because get_ref throws on a value that is not a string.
    auto decoded = bytes->is_string() ? base64_decode(bytes->get_ref<const std::string&>()) : std::nullopt;
    if (!decoded) return fail("page call with bytes that are not Base64");
    out.call.raw_body = std::move(*decoded);
  } else if (auto args = message.find("args"); args != message.end() && args->is_object()) {
    out.call.args = *args;
  }
  return out;
}

std::string page_answer(std::uint64_t id, const CommandAnswer& answer) {
  JsonWriter out;
  out.begin_object();
  out.key("id");
  out.unsigned_integer(id);
  switch (answer.kind) {
    case CommandAnswer::Kind::json:
      out.key("json");
      out.raw(answer.body);
      break;
    case CommandAnswer::Kind::bytes:
      out.key("bytes");
      // The body holds raw bytes here, which JSON text cannot carry as they are.
      out.string(base64_encode({reinterpret_cast<const std::uint8_t*>(answer.body.data()), answer.body.size()}));
      break;
    case CommandAnswer::Kind::error:
      out.key("error");
      out.string(answer.body);
      break;
    case CommandAnswer::Kind::later:  // the dispatcher sends none of these
      out.key("json");
      out.raw("null");
      break;
  }
  out.end_object();
  return out.take();
}

// In a document without the bridge the "&&" makes the script do nothing. The payload is quoted
// once and parsed again by the page, so handlers get a value, not text; a payload that is not JSON
// throws there before any handler runs.
std::string page_event_script(std::string_view name, std::string_view payload) {
  // Name and payload go in as JSON strings, so no text can become code.
  std::string script = "window.__BRINDLET_DELIVER__ && window.__BRINDLET_DELIVER__(";
  append_json_string(script, name);
  script += ", JSON.parse(";
  append_json_string(script, payload);
  script += "));";
  return script;
}

}  // namespace brindlet
