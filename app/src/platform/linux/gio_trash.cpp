// The freedesktop trash through GIO: g_file_trash writes the file's entry
// under Trash/info and moves it to Trash/files of the trash that serves its
// mount ($XDG_DATA_HOME/Trash for the home's). When GIO cannot trash a file
// it fails, and the file stays.
#include "platform/trash.h"

#include <gio/gio.h>

#include <string>

namespace brindlet {

namespace {

class GioTrash final : public Trash {
 public:
  Result<void> move_to_trash(const std::filesystem::path& path) override {
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const bool moved = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (moved) return {};
    std::string text = error != nullptr ? error->message : "the file could not be moved to the trash";
    if (error != nullptr) g_error_free(error);
    return fail(ErrorKind::io, path.string() + ": " + text);
  }
};

}  // namespace

Trash& system_trash() {
  static GioTrash trash;
  return trash;
}

}  // namespace brindlet
