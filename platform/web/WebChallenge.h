#pragma once
// A server or proxy asking a web view's page for a password (WebViewDelegate::webViewNeedsCredential).
#include "platform/web/WebProtectionSpace.h"

namespace ui {

struct WebChallenge
{
    WebProtectionSpace space;
    // How many answers to this space the server refused during the current load: 0 on the first
    // challenge, 1 after one wrong password.
    int failures = 0;
};

} // namespace ui
