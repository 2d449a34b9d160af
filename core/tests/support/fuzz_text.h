// Texts for the readers' fuzz tests: random runs of a test's pieces and of
// arbitrary bytes, and real texts mangled by a few random cuts, copies and
// insertions. The generator is the test's, so a failing round repeats.
#pragma once

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace brindlet::testing {

// Up to `most` parts, each a piece or, one time in `byte_one_in`, any byte.
inline std::string random_text(std::mt19937& rng, const std::vector<std::string>& pieces, std::size_t most,
                               int byte_one_in) {
  std::uniform_int_distribution<int> kind(0, byte_one_in - 1);
  std::uniform_int_distribution<std::size_t> count(0, most);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::string out;
  for (std::size_t i = count(rng); i > 0; --i) {
    if (kind(rng) == 0) {
      out.push_back(static_cast<char>(byte(rng)));
    } else {
      out += pieces[pick(rng)];
    }
  }
  return out;
}

// `text` after one to six edits: a span cut out, a span copied in place, or
// random text put in (`random` gives it).
template <typename Random>
std::string mangled(std::mt19937& rng, std::string text, Random&& random) {
  std::uniform_int_distribution<int> edits(1, 6);
  for (int e = edits(rng); e > 0; --e) {
    std::uniform_int_distribution<std::size_t> at(0, text.size());
    std::size_t a = at(rng);
    std::size_t b = at(rng);
    if (a > b) std::swap(a, b);
    switch (rng() % 3) {
      case 0:
        text.erase(a, b - a);
        break;
      case 1:
        text.insert(a, text.substr(a, std::min<std::size_t>(b - a, 40)));
        break;
      default:
        text.insert(a, random(rng));
        break;
    }
  }
  return text;
}

}  // namespace brindlet::testing
