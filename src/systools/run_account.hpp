#pragma once
// Who the program runs as, told once at start.
namespace rgw {

struct App;

namespace systools {

// The shell's notes go to the run's log; and when the program runs as
// another account than the one signed in (a standard user who elevated with
// an administrator's password), a Notice says whose tunes, startup entries,
// Discord installs and data folder it works on.
void checkRunAccount(App& app);

}  // namespace systools
}  // namespace rgw
