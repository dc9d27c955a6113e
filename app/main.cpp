#include <cstdio>
#include <new>

#include "CommandLine.h"
#include "HostEntry.h"
#include "StandInApp.h"

int main(int argc, char** argv) {
    CommandLine commandLine;
    HostOptions host;
    host.Register(&commandLine);
    std::string error;
    if (!commandLine.Parse(argc, argv, &error)) {
        std::fprintf(stderr, "zebwin: %s (see --help)\n", error.c_str());
        return 2;
    }
    if (host.help) {
        std::fputs(commandLine.Help("zebwin", "[cartridge]").c_str(), stdout);
        return 0;
    }
    if (commandLine.positional.size() > 1) {
        std::fprintf(stderr, "zebwin: one cartridge at most (see --help)\n");
        return 2;
    }
    HostInstance instance;
    if (!host.Apply(&instance, &error)) {
        std::fprintf(stderr, "zebwin: %s (see --help)\n", error.c_str());
        return 2;
    }
    // The one application of this program.
    instance.createApp = [](const HostContext& context) -> Engine* { return new (std::nothrow) StandInApp(context); };
    return WinMain(&instance, nullptr, "", 1);
}
