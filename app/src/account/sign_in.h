// The browser sign-in: a callback server on 127.0.0.1, the authorization
// address opened in the browser, the code exchanged for tokens.
#pragma once

#include <optional>
#include <string>

#include "account/account_service.h"

namespace brindlet {

// Texts the player sees when a sign-in does not end signed in.
inline constexpr const char* kPortsTakenText =
    "Another app is in the way of signing in. Restart your PC and try again.";
inline constexpr const char* kSignInTookTooLongText = "Signing in took too long. Try again.";
inline constexpr const char* kSignInStoppedInBrowserText = "Signing in was stopped in the browser.";
inline constexpr const char* kSignInFailedText = "Signing in didn't work. Try again.";

struct SignInError {
  enum class Kind {
    stopped,     // the player stopped the attempt
    quitting,    // the program is quitting: nothing more is shown
    message,     // ended with `text` for the player
    failed,      // the token exchange or a local step failed
    signed_out,  // the token exchange said the sign-in is not accepted
  };
  Kind kind = Kind::failed;
  std::string text;  // for `message`
};

// One browser sign-in attempt: the callback server on the first free
// callback port, the sign-in page opened in the browser, the wait for its
// return and the code's exchange. On success the person is signed in:
// tokens held and stored, the record current and saved. Called only while
// no record is current.
std::optional<SignInError> sign_in(AccountService& service);

// The worker's answer to a SignIn request: a browser sign-in while nobody
// is signed in; while someone is, only a sync due at once.
void handle_sign_in(AccountService& service);

}  // namespace brindlet
