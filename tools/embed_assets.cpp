// Build step: compresses every file of the pages folders with Brotli and
// writes a C++ source holding the asset table and the script hashes that the
// pages' content-security policy lists. The folders are laid over each other
// (the written pages, then the ones the build makes); a path two of them hold
// is an error. With --names, it does the same for the shipped names data:
// every ".ndjson" file of the folder, in a table of its own.
//
//   embed_assets <pages folder> [<more pages folder> ...] <output .cpp>
//   embed_assets --names <names folder> <output .cpp>
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string compress(const std::string& bytes, int quality = BROTLI_MAX_QUALITY, int window = BROTLI_DEFAULT_WINDOW) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 64, '\0');
  size_t size = out.size();
  if (!BrotliEncoderCompress(quality, window, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string without_cr_lf(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// "'sha256-<base64>'" of a script's text with CR LF read as LF.
std::string script_hash(const std::string& text) {
  std::string normal = without_cr_lf(text);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!EVP_Digest(normal.data(), normal.size(), digest, &length, EVP_sha256(), nullptr)) {
    throw std::runtime_error("sha256 failed");
  }
  unsigned char encoded[64];
  int n = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(n)) + "'";
}

// The scripts written inside a page: every <script> element without a src.
std::vector<std::string> inline_scripts(const std::string& page) {
  std::vector<std::string> out;
  std::string lower = page;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t at = 0;
  while ((at = lower.find("<script", at)) != std::string::npos) {
    std::size_t open_end = lower.find('>', at);
    if (open_end == std::string::npos) break;
    std::string tag = lower.substr(at, open_end - at);
    std::size_t close = lower.find("</script", open_end);
    if (close == std::string::npos) break;
    if (tag.find(" src") == std::string::npos) out.push_back(page.substr(open_end + 1, close - open_end - 1));
    at = close;
  }
  return out;
}

// The type that the file's own bytes announce, or nothing for text.
std::string signature_type(const std::string& bytes) {
  auto starts = [&](std::string_view magic) { return bytes.compare(0, magic.size(), magic) == 0; };
  using namespace std::literals;
  if (starts("\x00\x01\x00\x00"sv) || starts("true") || starts("OTTO")) return "application/font-sfnt";
  if (starts("wOF2")) return "font/woff2";
  if (starts("wOFF")) return "font/woff";
  if (starts("\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts("\xff\xd8\xff"sv)) return "image/jpeg";
  if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
  if (starts("RIFF") && bytes.size() >= 12 && bytes.compare(8, 4, "WEBP") == 0) return "image/webp";
  if (starts("\x00\x00\x01\x00"sv)) return "image/x-icon";
  return "";
}

// Bytes as string literals of octal escapes, cut into pieces the compiler
// reads quickly: a brace list of millions of numbers takes it far longer.
std::string cpp_bytes(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() * 4 + bytes.size() / 16);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 64 == 0) out += i == 0 ? "\n    \"" : "\"\n    \"";
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
    out += escape;
  }
  return out + "\"";
}

void write_if_changed(const fs::path& target, const std::string& text);
std::string cpp_string(std::string_view text);

// The names data table: "<code>/<file>.ndjson" keys in key order.
void embed_names(const fs::path& root, const fs::path& target) {
  std::map<std::string, fs::path> files;
  if (fs::is_directory(root)) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".ndjson") continue;
      files[fs::relative(entry.path(), root).generic_string()] = entry.path();
    }
  }
  std::ostringstream out;
  out << "// Generated by embed_assets from the names data folder. Do not edit.\n"
         "#include \"trade/shipped_names.h\"\n\nnamespace brindlet {\n\nnamespace {\n\n";
  std::ostringstream records;
  std::size_t index = 0;
  for (const auto& [key, path] : files) {
    std::string bytes = read_all(path);
    // The highest quality takes some 40 s over these 20 MiB at every fresh
    // build; quality 9 with a window as large as a file takes a few seconds
    // and packs them a tenth larger.
    std::string packed = compress(bytes, 9, BROTLI_MAX_WINDOW_BITS);
    // The literal's own closing NUL is not part of the stream.
    out << "constexpr unsigned char kNames" << index << "[] =" << cpp_bytes(packed) << ";\n\n";
    records << "    {" << cpp_string(key) << ", \"\", {kNames" << index << ", sizeof kNames" << index << " - 1}, "
            << bytes.size() << "},\n";
    ++index;
  }
  out << "constexpr EmbeddedAsset kTable[] = {\n" << records.str();
  if (files.empty()) out << "    {\"\", \"\", {}, 0},\n";
  out << "};\n\n}  // namespace\n\n";
  out << "std::span<const EmbeddedAsset> embedded_names_data() { return {kTable, " << files.size()
      << "}; }\n\n}  // namespace brindlet\n";
  write_if_changed(target, out.str());
}

std::string cpp_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void write_if_changed(const fs::path& target, const std::string& text) {
  fs::create_directories(target.parent_path());
  // Leave an unchanged output alone so that nothing is rebuilt for nothing.
  if (fs::exists(target) && read_all(target) == text) return;
  std::ofstream file(target, std::ios::binary | std::ios::trunc);
  file << text;
  if (!file) throw std::runtime_error("cannot write " + target.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--names") {
    try {
      embed_names(argv[2], argv[3]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "embed_assets: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: embed_assets <pages folder> [<more pages folder> ...] <output .cpp>\n"
                 "       embed_assets --names <names folder> <output .cpp>\n");
    return 2;
  }
  try {
    std::map<std::string, fs::path> files;  // key -> file, in key order
    for (int arg = 1; arg + 1 < argc; ++arg) {
      const fs::path root = argv[arg];
      if (!fs::is_directory(root)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string key = "/" + fs::relative(entry.path(), root).generic_string();
        if (!files.emplace(key, entry.path()).second) throw std::runtime_error("two pages folders hold " + key);
      }
    }

    std::ostringstream out;
    out << "// Generated by embed_assets from the pages folder. Do not edit.\n"
           "#include \"shell/assets.h\"\n\nnamespace brindlet {\n\nnamespace {\n\n";
    std::vector<std::string> hashes;
    std::map<std::string, std::vector<std::string>> page_hashes;
    std::size_t index = 0;
    std::ostringstream records;
    for (const auto& [key, path] : files) {
      std::string bytes = read_all(path);
      std::string packed = compress(bytes);
      out << "constexpr unsigned char kAsset" << index << "[] = {";
      for (std::size_t i = 0; i < packed.size(); ++i) {
        if (i % 24 == 0) out << "\n ";
        out << ' ' << static_cast<unsigned>(static_cast<unsigned char>(packed[i])) << ',';
      }
      out << "\n};\n\n";
      records << "    {" << cpp_string(key) << ", " << cpp_string(signature_type(bytes)) << ", {kAsset" << index
              << ", sizeof kAsset" << index << "}, " << bytes.size() << "},\n";
      if (key.size() > 3 && key.ends_with(".js")) hashes.push_back(script_hash(bytes));
      if (key.size() > 5 && key.ends_with(".html")) {
        auto& own = page_hashes[key];
        for (const auto& script : inline_scripts(bytes)) own.push_back(script_hash(script));
        std::sort(own.begin(), own.end());
      }
      ++index;
    }
    std::sort(hashes.begin(), hashes.end());
    out << "constexpr EmbeddedAsset kAssets[] = {\n" << records.str();
    if (files.empty()) out << "    {\"\", \"\", {}, 0},\n";
    out << "};\n\nconstexpr std::string_view kScripts[] = {\n";
    for (const auto& h : hashes) out << "    " << cpp_string(h) << ",\n";
    if (hashes.empty()) out << "    \"\",\n";
    out << "};\n\nconstexpr PageHash kPageHashes[] = {\n";
    std::size_t page_hash_count = 0;
    for (const auto& [page, list] : page_hashes) {
      for (const auto& h : list) {
        out << "    {" << cpp_string(page) << ", " << cpp_string(h) << "},\n";
        ++page_hash_count;
      }
    }
    if (page_hash_count == 0) out << "    {\"\", \"\"},\n";
    out << "};\n\n}  // namespace\n\n";
    out << "std::span<const EmbeddedAsset> embedded_assets() { return {kAssets, " << files.size() << "}; }\n";
    out << "std::span<const std::string_view> embedded_script_hashes() { return {kScripts, " << hashes.size()
        << "}; }\n";
    out << "std::span<const PageHash> embedded_page_hashes() { return {kPageHashes, " << page_hash_count
        << "}; }\n\n}  // namespace brindlet\n";

    write_if_changed(argv[argc - 1], out.str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "embed_assets: %s\n", e.what());
    return 1;
  }
  return 0;
}
