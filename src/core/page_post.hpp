#pragma once
// The native-to-page texts a feature may post itself, outside a command's
// answer (an ended link's outcome, the update offer), and the way it posts
// them without reaching up to the page hosts.
#include <string>
#include <vector>

#include "core/activity_log.hpp"

namespace rgw {

class PageHost;

// Posts one native-to-page JSON text through host; dropped when no host runs. UI thread only.
void postTo(PageHost* host, const std::string& json);

// An acknowledgement: {"ok","toast","text"}, with "cmd" and "label" when cmd
// is given and "kind" when kind is.
std::string ackJson(bool ok, bool toast, const std::string& text, const std::string& cmd, const std::string& label,
                    const std::string& kind);
// A task's outcome: {"type":"taskDone","cmd","label","ok","notices":[{"kind","text"}]}.
std::string taskDoneJson(const std::string& cmd, const std::string& label, const std::vector<RaisedNotice>& notices);

}  // namespace rgw
