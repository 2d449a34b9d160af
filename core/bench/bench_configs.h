// Settings records the benchmarks make bodies from.
#pragma once

#include <string>
#include <utility>

#include "settings/settings.h"

namespace brindlet {

// The default settings with `rules` alert rules, copies of the built-in
// ones under ids of their own.
inline AppConfig config_with_rules(int rules) {
  AppConfig config = default_config();
  const auto built_in = default_rules();
  config.rules.clear();
  for (int i = 0; i < rules; ++i) {
    RuleConfig rule = built_in[static_cast<std::size_t>(i) % built_in.size()];
    rule.id += "-" + std::to_string(i);
    config.rules.push_back(std::move(rule));
  }
  return config;
}

}  // namespace brindlet
