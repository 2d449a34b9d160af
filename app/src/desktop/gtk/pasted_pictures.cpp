#include "desktop/gtk/pasted_pictures.h"

#include <gdk/gdkkeysyms.h>

#include <array>
#include <cstdint>
#include <span>

#include "base/base64.h"
#include "overlay/notes_commands.h"
#include "shell/page_bridge.h"

namespace brindlet {

namespace {

// What a note takes, in the order a picture is read when the CLIPBOARD
// offers several: its own bytes, not a copy drawn again.
struct PictureKind {
  const char* target;
  const char* file_name;
};
constexpr std::array<PictureKind, 4> kKinds{{{"image/png", "pasted.png"},
                                            {"image/jpeg", "pasted.jpg"},
                                            {"image/gif", "pasted.gif"},
                                            {"image/webp", "pasted.webp"}}};

constexpr std::size_t base64_length(std::size_t bytes) { return (bytes + 2) / 3 * 4; }
// The largest picture handed over is exactly the largest the notes take.
static_assert(base64_length(kLargestPastedPicture) <= kLongestPictureData);
static_assert(base64_length(kLargestPastedPicture + 1) > kLongestPictureData);

const PictureKind* kind_of(std::string_view type) {
  for (const PictureKind& kind : kKinds) {
    if (type == kind.target) return &kind;
  }
  return nullptr;
}

bool is_paste_key(const GdkEventKey* event) {
  const GdkModifierType held =
      static_cast<GdkModifierType>(event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK));
  const guint key = gdk_keyval_to_lower(event->keyval);
  return (key == GDK_KEY_v && held == GDK_CONTROL_MASK) ||
         ((key == GDK_KEY_Insert || key == GDK_KEY_KP_Insert) && held == GDK_SHIFT_MASK);
}

// One paste on its way: the view may be gone by the time the CLIPBOARD
// answers, so it is held weakly.
struct PendingPaste {
  GWeakRef view;
  explicit PendingPaste(WebKitWebView* v) { g_weak_ref_init(&view, v); }
  ~PendingPaste() { g_weak_ref_clear(&view); }
  PendingPaste(const PendingPaste&) = delete;
  PendingPaste& operator=(const PendingPaste&) = delete;
};

void deliver(PendingPaste* paste, std::string_view type, std::string_view bytes) {
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&paste->view));
  if (!view) return;
  // Only the program's own pages get what the player copied.
  const char* shown = webkit_web_view_get_uri(view);
  const std::optional<std::string> script = pasted_picture_script(type, bytes);
  if (shown && is_bridged_page(shown) && script) {
    webkit_web_view_evaluate_javascript(view, script->c_str(), static_cast<gssize>(script->size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
  g_object_unref(view);
}

void on_picture_bytes(GtkClipboard*, GtkSelectionData* data, gpointer self) {
  auto* paste = static_cast<PendingPaste*>(self);
  const gint length = data ? gtk_selection_data_get_length(data) : -1;
  if (length > 0) {
    gchar* type = gdk_atom_name(gtk_selection_data_get_target(data));
    const auto* bytes = reinterpret_cast<const char*>(gtk_selection_data_get_data(data));
    deliver(paste, type ? type : "", std::string_view(bytes, static_cast<std::size_t>(length)));
    g_free(type);
  }
  delete paste;
}

// A picture offered only in a kind the notes do not take (a BMP, a TIFF) is
// drawn again as a PNG.
void on_other_picture(GtkClipboard*, GdkPixbuf* picture, gpointer self) {
  auto* paste = static_cast<PendingPaste*>(self);
  gchar* buffer = nullptr;
  gsize size = 0;
  if (picture && gdk_pixbuf_save_to_buffer(picture, &buffer, &size, "png", nullptr, nullptr)) {
    deliver(paste, "image/png", std::string_view(buffer, size));
  }
  g_free(buffer);
  delete paste;
}

void on_targets(GtkClipboard* clipboard, GdkAtom* targets, gint count, gpointer self) {
  auto* paste = static_cast<PendingPaste*>(self);
  // With text on the CLIPBOARD, WebKit's own paste is the whole paste.
  if (!targets || count <= 0 || gtk_targets_include_text(targets, count)) {
    delete paste;
    return;
  }
  for (const PictureKind& kind : kKinds) {
    const GdkAtom wanted = gdk_atom_intern_static_string(kind.target);
    for (gint i = 0; i < count; ++i) {
      if (targets[i] == wanted) return gtk_clipboard_request_contents(clipboard, wanted, on_picture_bytes, paste);
    }
  }
  if (gtk_targets_include_image(targets, count, FALSE)) return gtk_clipboard_request_image(clipboard, on_other_picture, paste);
  delete paste;
}

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
  if (!is_paste_key(event)) return FALSE;
  GtkClipboard* clipboard = gtk_widget_get_clipboard(widget, GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_request_targets(clipboard, on_targets, new PendingPaste(WEBKIT_WEB_VIEW(widget)));
  // WebKit pastes as ever; the picture, if any, follows.
  return FALSE;
}

}  // namespace

void pass_pasted_pictures(WebKitWebView* view) {
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), nullptr);
}

std::optional<std::string> pasted_picture_script(std::string_view type, std::string_view bytes) {
  const PictureKind* kind = kind_of(type);
  if (!kind || bytes.size() > kLargestPastedPicture) return std::nullopt;
  const std::string data =
      base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  // Base64, the type and the name hold no quote or backslash.
  std::string script =
      "(() => { const text = atob('" + data +
      "');"
      " const bytes = new Uint8Array(text.length);"
      " for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);"
      " const clipboardData = new DataTransfer();"
      " clipboardData.items.add(new File([bytes], '" +
      kind->file_name + "', { type: '" + kind->target +
      "' }));"
      " const target = document.activeElement || document.body;"
      " if (target) target.dispatchEvent(new ClipboardEvent('paste', { clipboardData, bubbles: true, cancelable: true }));"
      " })();";
  return script;
}

}  // namespace brindlet
