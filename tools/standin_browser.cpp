// A stand-in for the player's browser in the sign-in tests, put on PATH
// as the desktop's opener (xdg-open). It loads the one address it is
// given and follows every redirect, so the sign-in service's answer sends
// it on to the program's callback on 127.0.0.1, as a real browser would.
// It exits 0 once the last page has loaded, 1 otherwise.
#include <curl/curl.h>

#include <cstdio>

namespace {

size_t drop_body(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s ADDRESS\n", argv[0]);
    return 2;
  }
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 1;
  CURL* curl = curl_easy_init();
  if (!curl) return 1;
  curl_easy_setopt(curl, CURLOPT_URL, argv[1]);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // Only the stand-ins on this PC are ever visited.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, drop_body);
  const CURLcode result = curl_easy_perform(curl);
  if (result != CURLE_OK) std::fprintf(stderr, "standin browser: %s\n", curl_easy_strerror(result));
  curl_easy_cleanup(curl);
  curl_global_cleanup();
  return result == CURLE_OK ? 0 : 1;
}
