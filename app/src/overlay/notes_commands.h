// The notes commands: the Tools page lists, writes and removes the notes and
// their pictures; the overlay's notes panel shows the open note, opens
// another, moves to the other side of the screen or closes.
//
// Every change holds the notes store's lock from its unread check until
// notes.json is renamed in place (a new picture's file is written under it
// too), sends "notes" to every window once the lock is let go, and only then
// deletes the picture files the change dropped.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "shell/commands.h"

namespace brindlet {

inline constexpr std::string_view kNoteGoneText = "This isn't here anymore.";
inline constexpr std::string_view kTooManyNotesText = "You have 50 notes. Remove one first.";
inline constexpr std::string_view kTooManyPicturesText = "A note holds 8 pictures. Remove one first.";
inline constexpr std::string_view kPictureTooLargeText = "This picture is too large. Use one under 12 MB.";
inline constexpr std::string_view kNotAPictureText = "This file isn't a picture. Use a PNG, JPG, WebP or GIF file.";

inline constexpr std::size_t kMostNotes = 50;
inline constexpr std::size_t kMostPictures = 8;
inline constexpr std::size_t kTitleChars = 60;
inline constexpr std::size_t kTextChars = 20'000;
// The longest Base64 text of a picture, in characters: 16 MiB and the few
// characters of a last group.
inline constexpr std::size_t kLongestPictureData = 16'777'219;

// The file extension of a picture's kind, read from its first bytes: "png",
// "jpg", "gif" or "webp"; none for anything else.
std::optional<std::string_view> picture_extension(std::string_view bytes);

// notes_view: {unread, open, all}, read under the store's lock.
CommandAnswer notes_view_command(CommandHost& host, const CommandCall& call);
// note_add {title}: a new note at the end, opened; answers its id.
CommandAnswer note_add_command(CommandHost& host, const CommandCall& call);
// note_write {id, title, text}: the note's title and text replaced.
CommandAnswer note_write_command(CommandHost& host, const CommandCall& call);
// note_open {id}: the note becomes the open one; the panel stays as it is.
CommandAnswer note_open_command(CommandHost& host, const CommandCall& call);
// note_remove {id}: the note goes, the next one opens in its place when it
// was open, and its pictures' files are deleted.
CommandAnswer note_remove_command(CommandHost& host, const CommandCall& call);
// note_picture_add {id, data}: the Base64 picture stored as a new file of
// the picture folder and listed last in the note.
CommandAnswer note_picture_add_command(CommandHost& host, const CommandCall& call);
// note_picture_remove {id, name}: the picture leaves the note and its file
// is deleted.
CommandAnswer note_picture_remove_command(CommandHost& host, const CommandCall& call);
// note_picture {name}: the bytes of a picture some note lists, as a raw
// answer; no bytes for any other name or a file that can't be read.
CommandAnswer note_picture_command(CommandHost& host, const CommandCall& call);
// notes_side {left}: the panel's side, kept in config.json. A failed save is
// answered; the side changes all the same.
CommandAnswer notes_side_command(CommandHost& host, const CommandCall& call);
// notes_close: the overlay's notes panel closes.
CommandAnswer notes_close_command(CommandHost& host, const CommandCall& call);

// The notes commands: this subsystem's span of the command table.
std::span<const CommandEntry> notes_commands();

}  // namespace brindlet
