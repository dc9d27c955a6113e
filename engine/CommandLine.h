#pragma once
#include <functional>
#include <string>
#include <vector>

struct HostInstance;

// Options of the form --name or --name VALUE (also --name=VALUE); other
// words are positional. Programs add their own options next to the host's.
class CommandLine {
public:
    // Returns false with a reason to reject the value.
    using Handler = std::function<bool(const char* value, std::string* error)>;

    // valueName none: a flag, called with a null value.
    void Add(const char* name, const char* valueName, const char* help, Handler handler);
    bool Parse(int argc, const char* const* argv, std::string* error);
    std::string Help(const char* program, const char* positionalUsage) const;

    std::vector<std::string> positional;

private:
    struct Option {
        std::string name;
        std::string valueName;
        std::string help;
        Handler handler;
    };
    std::vector<Option> options;
};

// The options every program on the engine understands.
struct HostOptions {
    bool help = false;
    bool headless = false;
    long long frames = -1;
    std::string screenshot;
    std::string input;
    bool trace = false;

    void Register(CommandLine* commandLine);
    // Moves the choices into the run's set-up; false if the input script is bad.
    bool Apply(HostInstance* instance, std::string* error) const;
};
