// Unicode character data for reading texts the game and the trade site
// write: white space, letters and full lower-casing (through ICU). Texts are
// UTF-8; bytes that are not UTF-8 count as one character each that is
// neither white space nor a letter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brindlet {

// The code point that starts at `pos` (moved past it); a byte that starts
// no valid sequence gives -1 and moves one byte.
int next_code_point(std::string_view text, std::size_t& pos);

// Whether every byte belongs to a valid UTF-8 sequence (no surrogates, no
// overlong forms).
bool is_valid_utf8(std::string_view text);

bool is_white_space(int code_point);
bool is_alphabetic(int code_point);

// The text without Unicode white space at both ends.
std::string_view trim_white(std::string_view text);

// The first `count` characters of the text (code points, a stray byte
// counting as one), or the whole text when it is shorter.
std::string take_chars(std::string_view text, std::size_t count);

// The pieces between runs of Unicode white space; none empty.
std::vector<std::string_view> split_white(std::string_view text);

// Full Unicode lower-casing (a letter may become several); bytes that are
// not UTF-8 stay as they are.
std::string lower_text(std::string_view text);

// The text with every `from` replaced by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// Removes U+200B and U+3164 and turns U+00A0 and U+202F into blanks, the
// form foreign item texts and names data are compared in.
std::string normalize_foreign_text(std::string_view text);

}  // namespace brindlet
