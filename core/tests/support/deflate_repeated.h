// `count` copies of one byte as a deflate stream, packed in pieces so that
// the whole is never held (1 GiB packs to about 1 MB): the tests' way to a
// small stream that unpacks to far more than any cap.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace brindlet::testing {

enum class DeflateWrap : int {
  zlib = 15,       // a zlib header and an Adler-32 check
  gzip = 15 + 16,  // a gzip header and a CRC-32 check
};

// Empty when zlib refuses to start.
inline std::string deflate_repeated(char byte, std::size_t count, DeflateWrap wrap) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, static_cast<int>(wrap), 9, Z_RLE) != Z_OK) return {};
  const std::string piece(std::size_t{1} << 20, byte);
  std::string out;
  std::string buffer(std::size_t{1} << 16, '\0');
  std::size_t left = count;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    const std::size_t now = std::min(left, piece.size());
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = static_cast<uInt>(now);
    left -= now;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer.data());
      z.avail_out = static_cast<uInt>(buffer.size());
      status = deflate(&z, flush);
      out.append(buffer.data(), buffer.size() - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }
  deflateEnd(&z);
  return out;
}

}  // namespace brindlet::testing
