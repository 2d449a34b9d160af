#include "platform/linux/pasted_pictures.h"

#include <gdk/gdkkeysyms.h>

#include <optional>
#include <string>
#include <string_view>

namespace brindlet {

namespace {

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
  const PageSite* site;
  PendingPaste(WebKitWebView* v, const PageSite* s) : site(s) { g_weak_ref_init(&view, v); }
  ~PendingPaste() { g_weak_ref_clear(&view); }
  PendingPaste(const PendingPaste&) = delete;
  PendingPaste& operator=(const PendingPaste&) = delete;
};

void deliver(PendingPaste* paste, std::string_view type, std::string_view bytes) {
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&paste->view));
  if (!view) return;
  // The site hands what the player copied to the program's own pages alone.
  const char* shown = webkit_web_view_get_uri(view);
  const std::optional<std::string> script = shown ? paste->site->pasted_picture(shown, type, bytes) : std::nullopt;
  if (script) {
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
  for (std::string_view kind : kPastedPictureTypes) {
    const GdkAtom wanted = gdk_atom_intern_static_string(kind.data());
    for (gint i = 0; i < count; ++i) {
      if (targets[i] == wanted) return gtk_clipboard_request_contents(clipboard, wanted, on_picture_bytes, paste);
    }
  }
  if (gtk_targets_include_image(targets, count, FALSE))
    return gtk_clipboard_request_image(clipboard, on_other_picture, paste);
  delete paste;
}

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer site) {
  if (!is_paste_key(event)) return FALSE;
  GtkClipboard* clipboard = gtk_widget_get_clipboard(widget, GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_request_targets(clipboard, on_targets,
                                new PendingPaste(WEBKIT_WEB_VIEW(widget), static_cast<const PageSite*>(site)));
  // WebKit pastes as ever; the picture, if any, follows.
  return FALSE;
}

}  // namespace

void pass_pasted_pictures(WebKitWebView* view, const PageSite* site) {
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), const_cast<PageSite*>(site));
}

}  // namespace brindlet
