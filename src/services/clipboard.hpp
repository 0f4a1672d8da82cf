#pragma once
// Copying a text to the clipboard and saying whether it worked, as every
// "Copy" button does.
#include <string>

namespace rgw {

struct App;

namespace systools {

void copyToClipboard(App& app, const std::string& text);

}  // namespace systools
}  // namespace rgw
