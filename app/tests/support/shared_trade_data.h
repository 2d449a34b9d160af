// What the desktop tests of the trade tabs read from the shared test data
// and from the files the program leaves: the stand-in trade site filled
// with the English trade data and Standard's seven listings, and a JSON
// file read whole.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "fake_trade_site.h"
#include "support/test_files.h"

namespace brindlet::testing {

// A file of the shared test data, whole.
inline std::string shared_test_file(const std::string& name) {
  return read_file(std::string(BRINDLET_TEST_DATA) + "/" + name);
}

// The site's leagues, items, stats and static data as the English trade
// site gives them, and the seven Standard listings of a recorded fetch.
inline void serve_english_trade_data(fake_trade::FakeTradeSite& site) {
  for (const char* kind : {"leagues", "items", "stats", "static"}) {
    site.set_data(kind, shared_test_file(std::string("trade2/en/") + kind + ".json"));
  }
  site.add_listings(shared_test_file("trade2/samples/ee2/fetch-standard-7-items.json"));
}

// A JSON file as the program left it; discarded when absent or unreadable.
inline nlohmann::json json_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nlohmann::json(nlohmann::json::value_t::discarded);
  return nlohmann::json::parse(in, nullptr, false);
}

}  // namespace brindlet::testing
