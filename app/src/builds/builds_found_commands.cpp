/*
 * Finds builds on disk, in the game's planner folder and in Path of Building's, and adds a chosen
 * one to the builds store, as it also does with a pasted code, a link or a bare name. Listing and
 * adding share nothing but a key: the list hands out a key with each build, and adding walks the
 * folders again and takes the first build whose key matches. A file that went away in between is
 * therefore answered as gone. Every way of adding ends in add_build.
 */
#include "builds/builds_found_commands.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/unicode_text.h"
#include "builds/build_adding.h"
#include "builds/build_code.h"
#include "builds/build_download.h"
#include "builds/build_files_commands.h"
#include "builds/build_identity.h"
#include "builds/build_names.h"
#include "builds/build_sites.h"
#include "builds/build_source.h"
#include "builds/file_walk.h"
#include "builds/found_build.h"
#include "builds/game_files.h"
#include "builds/pob_xml.h"
#include "platform/desktop_open.h"
#include "platform/environment.h"
#include "platform/paths.h"
#include "trade/builds_seam.h"

namespace brindlet {

namespace fs = std::filesystem;

namespace {

// The planner keeps its files in one folder; Path of Building's exports may
// lie in the folder and three levels of sub-folders.
constexpr int kPlannerDepth = 1;
constexpr int kPobDepth = 4;

// What builds_add is given for a game build.
const std::string& game_key(const Build& build) { return build.guide ? *build.guide : build.name; }

// Holds the store's lock for this one lookup only, so the answer can be out of date once it is
// returned.
bool is_known(Shared& shared, const Build& build) {
  return shared.builds.builds_store.with(
      [&](const BuildsStore& store) { return find_same_build(store.document, build).has_value(); });
}

// The Path of Building file of the key, read: its stem and its text (empty
// when it can't be read as text).
struct PobFile {
  // Made from the folder and the path; builds_add makes it again to find the same file.
  std::string key;
  std::string stem;
  std::string text;
};

// A file that can't be read is not dropped here, as find_game_builds does: its empty text goes on
// to the XML reader, and the caller deals with the result.
PobFile read_pob_file(const fs::path& folder, const fs::path& path) {
  return PobFile{file_key(folder, path), file_stem_text(path), read_text_file(path).value_or(std::string())};
}

constexpr std::string_view kNoCodeBehindLinkText = "There's no Path of Building code behind this link.";

CommandAnswer added_answer(const Result<void>& added) {
  if (!added) return CommandAnswer::error(added.error());
  return CommandAnswer::null();
}

}  // namespace

// A missing folder gives an empty list rather than an error. The files are all read first, because
// stage_label takes the texts together and not one by one.
std::vector<Build> find_game_builds() {
  std::optional<fs::path> folder = game_builds_folder();
  if (!folder) return {};
  std::vector<std::string> texts;
  for (const fs::path& path : list_files(*folder, "build", kPlannerDepth)) {
    if (std::optional<std::string> text = read_text_file(path)) texts.push_back(std::move(*text));
  }
  // Made only after `texts` is complete, since a growing vector may move its strings and leave
  // earlier views dangling. `texts` must also outlive the stage_label call.
  std::vector<std::string_view> views(texts.begin(), texts.end());
  return stage_label(views);
}

CommandAnswer builds_found_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());

  std::vector<FoundBuild> game;
  for (const Build& build : find_game_builds()) {
    // The key has to come from game_key, as builds_add compares with the same function: a build
    // with a guide is known by the guide, any other by its name.
    game.push_back(found_build(game_key(build), build, is_known(**shared, build)));
  }

  std::vector<FoundBuild> planner;
  if (std::optional<fs::path> folder = pob_builds_folder()) {
    for (const fs::path& path : list_files(*folder, "xml", kPobDepth)) {
      PobFile file = read_pob_file(*folder, path);
      Result<Build> build = read_pob_xml(file.stem, file.text);
      if (build) {
        planner.push_back(found_build(std::move(file.key), *build, is_known(**shared, *build)));
      } else {
        // A file that fails to parse stays in the list under its file stem, with the reader's
        // error beside it, so the player can see why it can't be added.
        planner.push_back(
            FoundBuild{std::move(file.key), std::move(file.stem), std::nullopt, std::nullopt, 0, false, build.error()});
      }
    }
  }
  return CommandAnswer::json(found_builds_json(game, planner));
}

CommandAnswer builds_add_command(CommandHost& host, const CommandCall& call) {
  auto from_text = command_arg<std::string>(call, "from");
  if (!from_text) return CommandAnswer::error(from_text.error());
  auto from = read_build_source(*from_text);
  if (!from) {
    // Worded like a bad argument, since `from` did arrive as a string but names no known source.
    return CommandAnswer::error("invalid args `from` for command `" + call.name + "`: " + from.error());
  }
  auto key = command_arg<std::string>(call, "key");
  if (!key) return CommandAnswer::error(key.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  Shared& state = **shared;
  const CommandAnswer gone = CommandAnswer::error(std::string(kBuildGoneText));

  switch (*from) {
    case BuildSource::game:
      // The folder is read afresh, so what gets added is the file's present content, which may
      // differ from what the list showed. When two builds share a key, the first one is taken.
      for (Build& build : find_game_builds()) {
        if (game_key(build) == *key)
          return added_answer(add_build(state, host.shell(), host.events(), std::move(build)));
      }
      return gone;
    case BuildSource::path_of_building: {
      std::optional<fs::path> folder = pob_builds_folder();
      if (!folder) return gone;
      for (const fs::path& path : list_files(*folder, "xml", kPobDepth)) {
        // The key needs only the path, so files that don't match are skipped without being read.
        if (file_key(*folder, path) != *key) continue;
        PobFile file = read_pob_file(*folder, path);
        Result<Build> build = read_pob_xml(file.stem, file.text);
        // The file is there but is no readable build, so the reader's error is answered instead of
        // "gone".
        if (!build) return CommandAnswer::error(build.error());
        return added_answer(add_build(state, host.shell(), host.events(), std::move(*build)));
      }
      return gone;
    }
    case BuildSource::code:
      // Codes come pasted, through builds_add_code.
      return gone;
    case BuildSource::setup:
      // Here the key is not looked up anywhere: it becomes the name of a new build.
      return added_answer(add_build(state, host.shell(), host.events(), new_build(*key)));
  }
  // Each case above returns, so this is reached only by a value outside the listed sources.
  return gone;
}

CommandAnswer builds_add_code_command(CommandHost& host, const CommandCall& call) {
  auto text = command_arg<std::string>(call, "text");
  if (!text) return CommandAnswer::error(text.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());

  // Trimmed before the link test, so blanks or line breaks around a pasted link don't matter. The
  // view points into `text`, which has to stay alive until decoding is done.
  const std::string_view pasted = trim_white(*text);
  std::optional<Build> build;
  if (is_build_link_text(pasted)) {
    // No lock is held while the site answers.
    Result<std::string> code = download_build_code(pasted, build_site_table(system_env()), &(*shared)->quitting);
    if (!code) return CommandAnswer::error(code.error());
    Result<Build> decoded = decode_build_code(*code);
    // The reader's own words would speak of a paste the player never made.
    if (!decoded) return CommandAnswer::error(std::string(kNoCodeBehindLinkText));
    build = std::move(*decoded);
  } else {
    // Here the player did paste the code, so the reader's own error fits and is passed on
    // unchanged.
    Result<Build> decoded = decode_build_code(pasted);
    if (!decoded) return CommandAnswer::error(decoded.error());
    build = std::move(*decoded);
  }
  return added_answer(add_build(**shared, host.shell(), host.events(), std::move(*build)));
}

CommandAnswer builds_site_command(CommandHost&, const CommandCall&) {
  const BuildSiteTable sites = build_site_table(system_env());
  Result<void> opened = open_in_browser("https://" + sites.guide_host + "/poe-2/builds");
  if (!opened) return CommandAnswer::error(opened.error());
  return CommandAnswer::null();
}

// The array is static because the returned span only points at it.
std::span<const CommandEntry> builds_found_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"builds_found", CommandKind::async}, builds_found_command},
      CommandEntry{{"builds_add", CommandKind::async}, builds_add_command},
      CommandEntry{{"builds_add_code", CommandKind::async}, builds_add_code_command},
      CommandEntry{{"builds_site", CommandKind::async}, builds_site_command},
  };
  return kEntries;
}

}  // namespace brindlet
