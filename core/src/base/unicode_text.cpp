/*
 * Decodes UTF-8 one code point at a time and builds trimming, cutting, splitting and lower-casing
 * on that step. The loops hand next_code_point a position which it moves forward by at least one
 * byte, so they end on damaged input too. ICU supplies the classes of characters past ASCII and
 * the case mapping, while replace_all and normalize_foreign_text work on plain bytes. No state is
 * kept between calls; the views from trim_white and split_white point into the caller's text and
 * last only as long as it does.
 */
#include "base/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace brindlet {

// `pos` must be below text.size(): U8_NEXT reads the first byte without checking the length.
int next_code_point(std::string_view text, std::size_t& pos) {
  int32_t i = static_cast<int32_t>(pos);
  const auto length = static_cast<int32_t>(text.size());
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, length, c);
  if (c < 0) {
    // U8_NEXT may have moved `i` over several bytes of a broken sequence, so `i` is dropped here.
    // For E2 82 41 the calls give -1, -1 and then 'A', and no byte is skipped.
    pos += 1;
    return -1;
  }
  pos = static_cast<std::size_t>(i);
  return c;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (next_code_point(text, pos) < 0) return false;
  }
  return true;
}

// ASCII is answered here: the item texts are mostly ASCII, and these are
// asked of nearly every character they hold.
bool is_white_space(int code_point) {
  // The -1 of a stray byte also lands in this branch and fails both tests, so it never reaches
  // ICU.
  if (code_point < 0x80) return code_point == ' ' || (code_point >= '\t' && code_point <= '\r');
  return u_isUWhiteSpace(code_point);
}

bool is_alphabetic(int code_point) {
  if (code_point < 0x80) return (code_point >= 'a' && code_point <= 'z') || (code_point >= 'A' && code_point <= 'Z');
  return u_isUAlphabetic(code_point);
}

std::string_view trim_white(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    // The step goes to a copy, so `start` stays in front of the first non-blank character.
    if (!is_white_space(next_code_point(text, next))) break;
    start = next;
  }
  // The end: scan forward, remembering where the last non-blank ended.
  std::size_t end = start;
  // Starting at `start` leaves `end` equal to it when the text is all blank, which gives an empty
  // view.
  std::size_t pos = start;
  while (pos < text.size()) {
    int c = next_code_point(text, pos);
    if (!is_white_space(c)) end = pos;
  }
  return text.substr(start, end - start);
}

std::string take_chars(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t taken = 0; taken < count && end < text.size(); ++taken) next_code_point(text, end);
  return std::string(text.substr(0, end));
}

std::vector<std::string_view> split_white(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  // npos means that no piece is open; otherwise this is the byte where the current piece began.
  std::size_t piece = std::string_view::npos;
  while (pos < text.size()) {
    std::size_t at = pos;
    int c = next_code_point(text, pos);
    if (is_white_space(c)) {
      if (piece != std::string_view::npos) out.push_back(text.substr(piece, at - piece));
      piece = std::string_view::npos;
    } else if (piece == std::string_view::npos) {
      piece = at;
    }
  }
  // A piece that runs to the end of the text has no white space after it to close it.
  if (piece != std::string_view::npos) out.push_back(text.substr(piece));
  return out;
}

namespace {

// Lower-cases one run of valid UTF-8.
void append_lower_valid(std::string& out, std::string_view run) {
  if (run.empty()) return;
  // UTF-16 never needs more units than UTF-8 needs bytes, so the run's size plus a terminator is
  // enough.
  std::u16string wide(run.size() + 1, u'\0');
  int32_t wide_len = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(reinterpret_cast<UChar*>(wide.data()), static_cast<int32_t>(wide.size()), &wide_len, run.data(),
                static_cast<int32_t>(run.size()), &status);
  if (U_FAILURE(status)) {
    out.append(run);
    return;
  }
  // Lower-casing can lengthen a text: U+0130 becomes "i" and U+0307, two units from one.
  std::u16string lower(static_cast<std::size_t>(wide_len) * 3 + 4, u'\0');
  status = U_ZERO_ERROR;
  int32_t lower_len = u_strToLower(reinterpret_cast<UChar*>(lower.data()), static_cast<int32_t>(lower.size()),
                                   reinterpret_cast<const UChar*>(wide.data()), wide_len, "", &status);
  if (U_FAILURE(status)) {
    out.append(run);
    return;
  }
  // One UTF-16 unit takes at most three bytes in UTF-8, and a surrogate pair takes four for its
  // two units.
  std::string bytes(static_cast<std::size_t>(lower_len) * 3 + 4, '\0');
  int32_t bytes_len = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(bytes.data(), static_cast<int32_t>(bytes.size()), &bytes_len,
              reinterpret_cast<const UChar*>(lower.data()), lower_len, &status);
  if (U_FAILURE(status)) {
    out.append(run);
    return;
  }
  out.append(bytes.data(), static_cast<std::size_t>(bytes_len));
}

}  // namespace

std::string lower_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool ascii = true;
  for (char ch : text) {
    if (static_cast<unsigned char>(ch) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    for (char ch : text) out.push_back(ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch);
    return out;
  }
  // Whole runs between stray bytes are converted, not single characters, because some mappings
  // depend on the neighbours, as with the Greek final sigma.
  std::size_t run = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t at = pos;
    if (next_code_point(text, pos) < 0) {
      append_lower_valid(out, text.substr(run, at - run));
      out.push_back(text[at]);
      run = pos;
    }
  }
  append_lower_valid(out, text.substr(run));
  return out;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  // An empty `from` would be found at `pos` again and again without moving on.
  if (from.empty()) return std::string(text);
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    // The search goes on behind the hit in the source, so replacements are not searched: "aaa"
    // with "aa" to "b" gives "ba".
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::string normalize_foreign_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    // A sequence cut off by the end of the text fails the length test and is copied byte by byte.
    if (b == 0xE2 && i + 2 < text.size()) {
      auto b1 = static_cast<unsigned char>(text[i + 1]);
      auto b2 = static_cast<unsigned char>(text[i + 2]);
      if (b1 == 0x80 && b2 == 0x8B) {  // U+200B
        // Skips the two trailing bytes; the loop's own step passes the first.
        i += 2;
        continue;
      }
      if (b1 == 0x80 && b2 == 0xAF) {  // U+202F
        out.push_back(' ');
        i += 2;
        continue;
      }
    } else if (b == 0xE3 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85 &&
               static_cast<unsigned char>(text[i + 2]) == 0xA4) {  // U+3164
      i += 2;
      continue;
    } else if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) {  // U+00A0
      out.push_back(' ');
      i += 1;
      continue;
    }
    out.push_back(static_cast<char>(b));
  }
  return out;
}

}  // namespace brindlet
