// Under the leak checker, allocations that the desktop libraries keep for
// the life of the process (font caches, the script engine's heap, the bus
// connection and the secret store's lookups over it) are not reported.
// GLib is built without frame pointers, so the checker's quick stack walk
// sees a block made inside it only as far as g_malloc0: the secret store's
// lookups leave a few such blocks, which only the slow walk would show
// under libsecret. Include in one source of each program.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libjavascriptcoregtk-4.1.so\n"
         "leak:libwebkit2gtk-4.1.so\n"
         "leak:libdbus-1.so\n"
         "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n"
         "leak:libayatana-appindicator3.so\n"
         "leak:libdbusmenu-glib.so\n"
         "leak:libpango-1.0.so\n"
         "leak:libharfbuzz.so\n"
         "leak:libsecret-1.so\n"
         "leak:g_malloc0\n";
}
#endif
