#pragma once
// A temporary folder for the update's Wine tests, and a wait for what a
// script started there does in its own time.
#include <chrono>
#include <thread>

#include "test_support.hpp"

namespace rgw::test {

class UpdateFolderTest : public TempFolderTest {
protected:
    // Polls (a bound against hanging, not a measurement) until the condition holds.
    template <class F>
    bool eventually(F&& f) {
        for (int i = 0; i < 3000; ++i) {
            if (f()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

}  // namespace rgw::test
