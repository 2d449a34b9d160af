// notes.json as the settings folder holds it: read as the notes, which the
// next change writes whole; the written bytes must read back and be written
// the same, and every picture they list must be a picture name.
#include <string>

#include "fuzz_support.h"
#include "overlay/notes_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindlet;
  auto notes = read_notes(input_text(data, size));
  if (!notes) return 0;
  const std::string written = notes_text(*notes);
  auto back = read_notes(written);
  expect(back.ok(), "written notes read back", written);
  expect(notes_text(*back) == written, "notes read back are written the same", written);
  for (const Note& note : back->all) {
    for (const std::string& picture : note.pictures) {
      expect(is_picture_name(picture), "a kept note lists picture names only", picture);
    }
  }
  return 0;
}
