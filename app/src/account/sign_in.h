// The browser sign-in: a callback server on 127.0.0.1, the authorization
// address opened in the browser, the code exchanged for tokens.
#pragma once

#include "account/account_service.h"

namespace brindlet {

// The worker's answer to a SignIn request: a browser sign-in while nobody
// is signed in; while someone is, only a sync due at once.
void handle_sign_in(AccountService& service);

}  // namespace brindlet
