// The game's experience table: the total experience at which each level from
// 1 to 100 begins.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace brindlet {

// This sizes the table and also bounds total_experience. Raising it without adding entries would
// still compile, with the new levels filled with 0, so both must change together.
inline constexpr std::uint32_t kMaxLevel = 100;

// Entry k belongs to level k + 1.
inline constexpr std::array<std::uint64_t, kMaxLevel> kExperienceTable{
    0ull,          525ull,        1760ull,       3781ull,       7184ull,       12186ull,      19324ull,
    29377ull,      43181ull,      61693ull,      85990ull,      117506ull,     157384ull,     207736ull,
    269997ull,     346462ull,     439268ull,     551295ull,     685171ull,     843709ull,     1030734ull,
    1249629ull,    1504995ull,    1800847ull,    2142652ull,    2535122ull,    2984677ull,    3496798ull,
    4080655ull,    4742836ull,    5490247ull,    6334393ull,    7283446ull,    8348398ull,    9541110ull,
    10874351ull,   12361842ull,   14018289ull,   15859432ull,   17905634ull,   20171471ull,   22679999ull,
    25456123ull,   28517857ull,   31897771ull,   35621447ull,   39721017ull,   44225461ull,   49176560ull,
    54607467ull,   60565335ull,   67094245ull,   74247659ull,   82075627ull,   90631041ull,   99984974ull,
    110197515ull,  121340161ull,  133497202ull,  146749362ull,  161191120ull,  176922628ull,  194049893ull,
    212684946ull,  232956711ull,  255001620ull,  278952403ull,  304972236ull,  333233648ull,  363906163ull,
    397194041ull,  433312945ull,  472476370ull,  514937180ull,  560961898ull,  610815862ull,  664824416ull,
    723298169ull,  786612664ull,  855129128ull,  929261318ull,  1009443795ull, 1096169525ull, 1189918242ull,
    1291270350ull, 1400795257ull, 1519130326ull, 1646943474ull, 1784977296ull, 1934009687ull, 2094900291ull,
    2268549086ull, 2455921256ull, 2658074992ull, 2876116901ull, 3111280300ull, 3364828162ull, 3638186694ull,
    3932818530ull, 4250334444ull,
};

// The total experience at `level` with `share` (0 to 1) of the way to the
// next level; none outside levels 1 to 99.
inline std::optional<double> total_experience(std::uint32_t level, double share) {
  // Level 100 is refused because it has no next entry: index 100 would be past the table's end.
  // Level 99 still works, reading entries 98 and 99.
  if (level < 1 || level >= kMaxLevel) return std::nullopt;
  // Table values are far below 2^53, so they convert to double exactly.
  double start = static_cast<double>(kExperienceTable[level - 1]);
  double next = static_cast<double>(kExperienceTable[level]);
  // Level 2 at share 0.5 lies between 525 and 1760: 525 + 0.5 * 1235 = 1142.5. A share of 1 gives
  // the start of the next level. The share is not clamped, so a value outside 0 to 1 lands outside
  // the level's own span.
  return start + share * (next - start);
}

}  // namespace brindlet
