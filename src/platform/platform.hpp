#pragma once
// The machine as the core sees it. Every interface speaks Windows paths and
// UTF-8 text; the win32 adapters call the real APIs, the sim adapters act on
// a simulated PC folder. The core never includes <windows.h>. Each interface
// has its own header; this one gathers them.
#include <functional>

#include "platform/audio.hpp"
#include "platform/files.hpp"
#include "platform/instance.hpp"
#include "platform/loopback.hpp"
#include "platform/network.hpp"
#include "platform/pipes.hpp"
#include "platform/processes.hpp"
#include "platform/programs.hpp"
#include "platform/registry.hpp"
#include "platform/shell.hpp"
#include "platform/system.hpp"
#include "platform/tray.hpp"

namespace rgw::platform {

struct Platform {
    Files& files;
    Registry& registry;
    Processes& processes;
    Console& console;
    Shell& shell;
    Tray& tray;
    System& system;
    Clock& clock;
    // Run on each background task thread as it starts (true) and ends (false):
    // the Windows build joins the thread to a multithreaded COM apartment.
    std::function<void(bool)> taskThreadHook = {};
    // A platform put together without these has no network and no Startup folders.
    Network& network = unavailableNetwork();
    Programs& programs = unavailablePrograms();
    Pipes& pipes = unavailablePipes();
    Loopback& loopback = unavailableLoopback();
    Audio& audio = unavailableAudio();
    Instance& instance = unavailableInstance();
};

}  // namespace rgw::platform
