// The page bridge as every shell shares it: the script that gives our pages
// `window.__BRINDLET__`, the text of a call and of its answer, the script
// that hands an event to a page, and which documents may call at all. A
// shell only carries these texts with its web engine's calls.
//
// The page's side:
//   __BRINDLET__.core.invoke(name, args) -> promise of the answer (JSON value,
//       or an ArrayBuffer for a raw-bytes answer); rejects with the error text.
//       `args` may be an object of named arguments or an ArrayBuffer of bytes.
//   __BRINDLET__.event.listen(name, handler) -> promise of an unlisten
//       function; the handler gets {event, payload} for every later event.
//
// A call travels as the JSON text {"id": N, "name": "...", "args": {...}},
// or {"id": N, "name": "...", "bytes": "<Base64>"} for raw bytes; its answer
// as {"id": N, "json": value}, {"id": N, "bytes": "<Base64>"} or
// {"id": N, "error": "text"}. The id, counted by the page, pairs an answer
// with its call for an engine whose messages carry no reply of their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/commands.h"

namespace brindlet {

// What a document that may not call is answered.
inline constexpr std::string_view kPageRefusedText = "This page can't call Brindlet.";

// The script to run in a document before its own scripts. It defines the
// bridge in HTML documents only. `channel` is a JavaScript expression, read
// once as the script starts, for the shell's way to the program: a function
// that sends a call's text and gives a promise of its answer as an object,
// or a false value where there is none.
std::string page_bridge_script(std::string_view channel);

// True for a document the bridge serves: one of the program's HTML pages on
// the page origin (query and fragment aside), as the assets answer its path.
bool is_bridged_page(std::string_view uri);

struct PageCall {
  std::uint64_t id = 0;
  CommandCall call;  // name, and args or raw_body; the shell adds window and respond
};

// Reads a call's text. Arguments that are not an object count as none.
// Fails on anything that is not such a call (no id or name, bytes that are
// not Base64).
Result<PageCall> read_page_call(std::string_view text);

// The answer to call `id` as the page reads it. A JSON answer's body goes in
// as it is, so it must be JSON text.
std::string page_answer(std::uint64_t id, const CommandAnswer& answer);

// A script that hands the event `name` with the JSON text `payload` to the
// page's listeners.
std::string page_event_script(std::string_view name, std::string_view payload);

}  // namespace brindlet
