/*
 * Builds the JSON texts sent to the page by joining strings, and hands a finished text to the page
 * host if there is one. Keys and punctuation are literals, so each variable text goes through a
 * quoting helper before it is joined in.
 */
#include "core/page_post.hpp"

#include "common/text.hpp"
#include "core/page_host.hpp"

namespace rgw {

void postTo(PageHost* host, const std::string& json) {
    if (host) host->post(json);
}

std::string ackJson(bool ok, bool toast, const std::string& text, const std::string& cmd, const std::string& label,
                    const std::string& kind) {
    std::string out = std::string("{\"ok\":") + (ok ? "true" : "false") + ",\"toast\":" + (toast ? "true" : "false") +
                      ",\"text\":" + ackQuote(text);
    // A label given without a cmd is left out.
    if (!cmd.empty()) out += ",\"cmd\":" + jsonQuote(cmd) + ",\"label\":" + jsonQuote(label);
    if (!kind.empty()) out += ",\"kind\":" + jsonQuote(kind);
    return out + "}";
}

std::string taskDoneJson(const std::string& cmd, const std::string& label, const std::vector<RaisedNotice>& notices) {
    bool ok = true;
    // A single notice of kind "issue" makes the whole task not ok; an empty list counts as ok.
    for (const auto& n : notices) ok = ok && n.kind != "issue";
    // Notice texts follow the acknowledgement's rule: they arrive unchanged.
    std::string out = "{\"type\":\"taskDone\",\"cmd\":" + jsonQuote(cmd) + ",\"label\":" + jsonQuote(label) +
                      ",\"ok\":" + (ok ? "true" : "false") + ",\"notices\":[";
    for (size_t i = 0; i < notices.size(); ++i)
        out += std::string(i ? "," : "") + "{\"kind\":" + jsonQuote(notices[i].kind) +
               ",\"text\":" + ackQuote(notices[i].text) + "}";
    return out + "]}";
}

}  // namespace rgw
