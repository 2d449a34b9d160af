/*
 * Writes the account view as JSON member by member, with absent optionals as null so that the page
 * finds the same members each time.
 */
#include "account/account_view.h"

#include "base/json.h"

namespace brindlet::account {

namespace {

void optional_text(JsonWriter& w, const std::optional<std::string>& text) {
  if (text) {
    w.string(*text);
  } else {
    w.null();
  }
}

}  // namespace

std::string write_account_view(const AccountView& view) {
  JsonWriter w;
  w.begin_object();
  w.key("available");
  w.boolean(view.available);
  w.key("person");
  // The text comes from the JsonEnum names in the header, so changing one there changes what the
  // pages receive.
  w.string(enum_name(view.person));
  w.key("name");
  optional_text(w, view.name);
  w.key("email");
  optional_text(w, view.email);
  w.key("syncing");
  w.string(enum_name(view.syncing));
  w.key("synced_at");
  // A time of 0 is still written as a number.
  if (view.synced_at) {
    w.unsigned_integer(*view.synced_at);
  } else {
    w.null();
  }
  w.key("problem");
  optional_text(w, view.problem);
  w.key("off");
  w.begin_array();
  for (SyncKind kind : view.off) w.string(enum_name(kind));
  w.end_array();
  w.end_object();
  return w.take();
}

}  // namespace brindlet::account
