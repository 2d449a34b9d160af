// What the screen readings give: the numbers read over the globes, and the
// verdict of one measurement.
#pragma once

#include <cstdint>
#include <optional>

#include "base/json_record.h"

namespace brindlet {

// One "now/max" line.
struct Amount {
  std::uint32_t now = 0;
  std::uint32_t max = 0;

  bool operator==(const Amount&) const = default;
};

// The numbers read over the globes; none where nothing was read.
struct Amounts {
  std::optional<Amount> life;
  std::optional<Amount> shield;
  std::optional<Amount> mana;
  bool ward = false;  // the life side shows a ward line

  bool operator==(const Amounts&) const = default;
};

enum class Verdict : std::uint8_t { no, yes, unread };

// A reading: no or yes with a value, unread without one.
struct Reading {
  Verdict verdict = Verdict::unread;
  std::optional<double> value;

  bool operator==(const Reading&) const = default;
};

template <>
struct JsonFields<Amount> {
  static constexpr std::string_view name = "Amount";
  static constexpr auto fields = std::make_tuple(json_field("now", &Amount::now), json_field("max", &Amount::max));
};

template <>
struct JsonFields<Amounts> {
  static constexpr std::string_view name = "Amounts";
  static constexpr auto fields =
      std::make_tuple(json_field("life", &Amounts::life), json_field("shield", &Amounts::shield),
                      json_field("mana", &Amounts::mana), json_field("ward", &Amounts::ward));
};

}  // namespace brindlet
