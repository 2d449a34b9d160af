// The build code behind a link the player pasted: one plain GET of the
// address its site gives for the code, and the first bytes of the answer
// as the code's text. Nothing is changed; no lock is held.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "builds/build_sites.h"

namespace brindlet {

// The most of an answer taken as the code: a link must not make the program
// hold an unbounded text. Counted once unpacked; past it the first bytes
// are kept and the rest is not read.
inline constexpr std::uint64_t kBuildCodeAnswerBytes = 8'388'608;

// The answer's body as text (empty when it is not UTF-8), for
// decode_build_code. Fails, as a sentence for the player, with
// "Mobalytics doesn't let apps read its pages. ..." for a link holding the
// refused guide host and "/" (no request is made), "This site can't be read
// from here. ..." for a link that normalise_build_link gives no address, and
// "This link can't be opened. ..." when the request fails, times out
// (kBuildImportHttpSeconds) or is answered with a status from 400 to 599.
// A raised `stop` (the program's quit) ends the download at once.
Result<std::string> download_build_code(std::string_view link, const BuildSiteTable& sites,
                                        const std::atomic<bool>* stop = nullptr);

}  // namespace brindlet
