#include "systools/run_account.hpp"

#include <string>

#include "core/app.hpp"
#include "core/run_log.hpp"

namespace rgw::systools {

namespace {

std::string otherAccountText(const std::string& runsAs, const std::string& signedIn) {
    return "Rigwarden runs as " + runsAs + ", not as " + signedIn +
           " who is signed in: the tunes, Run keys, Discord installs and data folder it works on are " + runsAs + "'s.";
}

}  // namespace

void checkRunAccount(App& app) {
    app.pc.shell.setNotes([](const std::string& text) { diagnostic(text); });
    if (const auto other = app.pc.shell.otherAccount())
        app.notices.notice(otherAccountText(other->runsAs, other->signedIn));
}

}  // namespace rgw::systools
