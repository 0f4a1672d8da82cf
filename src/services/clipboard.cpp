/*
 * Puts text on the clipboard and posts the outcome as a notice; empty text counts as failure.
 */
#include "services/clipboard.hpp"

#include "core/app.hpp"

namespace rgw::systools {

void copyToClipboard(App& app, const std::string& text) {
    if (!text.empty() && app.pc.shell.setClipboardText(text))
        app.notices.done("Copied to clipboard.");
    else
        app.notices.issue("Clipboard failed.");
}

}  // namespace rgw::systools
