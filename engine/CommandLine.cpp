/*
 * Turns a program's arguments into handler calls and a list of positional words, and builds the
 * matching help text. Options are registered first, then Parse runs each handler as it meets its
 * option, and Apply copies the collected choices into the HostInstance for the run. The handlers
 * made by Register write straight into their HostOptions, so that object must stay alive and in
 * place until parsing is done.
 */
#include "CommandLine.h"

#include <cerrno>
#include <cstdlib>

#include "HostEntry.h"

void CommandLine::Add(const char* name, const char* valueName, const char* help, Handler handler) {
    // A null valueName is stored as an empty string, which is how Parse and Help recognise a flag.
    options.push_back(Option{name, valueName ? valueName : "", help ? help : "", std::move(handler)});
}

bool CommandLine::Parse(int argc, const char* const* argv, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        // A lone "--" and single-dash words such as "-x" fail this test and count as positional.
        // Options may still follow them.
        if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
            positional.push_back(word);
            continue;
        }
        std::string name = word.substr(2), inlineValue;
        size_t eq = name.find('=');
        bool hasInline = eq != std::string::npos;
        if (hasInline) {
            // Only the first '=' splits, so the value may hold more of them: "--frames=60" gives
            // "frames" and "60".
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        const Option* option = nullptr;
        // The search runs to the end, so of two options with one name the later registered one
        // wins.
        for (const Option& o : options)
            if (o.name == name) option = &o;
        if (!option) {
            if (error) *error = "unknown option --" + name;
            return false;
        }
        const char* value = nullptr;
        if (!option->valueName.empty()) {
            if (hasInline) {
                value = inlineValue.c_str();
            } else if (i + 1 < argc) {
                // The next word is taken as the value even if it starts with "--"; the increment
                // keeps the loop from reading it again.
                value = argv[++i];
            } else {
                if (error) *error = "--" + name + " needs " + option->valueName;
                return false;
            }
        } else if (hasInline) {
            if (error) *error = "--" + name + " takes no value";
            return false;
        }
        std::string why;
        // Handlers run during the scan, so options before a rejected one have already taken
        // effect.
        if (!option->handler(value, &why)) {
            if (error) *error = "--" + name + ": " + why;
            return false;
        }
    }
    return true;
}

std::string CommandLine::Help(const char* program, const char* positionalUsage) const {
    std::string text = std::string("usage: ") + program + " [options]";
    if (positionalUsage && *positionalUsage) text += std::string(" ") + positionalUsage;
    text += "\n";
    for (const Option& o : options) {
        std::string left = "  --" + o.name + (o.valueName.empty() ? "" : " " + o.valueName);
        // Help starts in column 24: "  --frames N" is 12 characters and gets 12 spaces. Longer
        // entries get two spaces instead.
        if (left.size() < 24) left.resize(24, ' ');
        else left += "  ";
        text += left + o.help + "\n";
    }
    return text;
}

void HostOptions::Register(CommandLine* commandLine) {
    commandLine->Add("help", nullptr, "show this help and exit", [this](const char*, std::string*) {
        help = true;
        return true;
    });
    commandLine->Add("headless", nullptr, "run without a window or sound device, on a virtual clock",
                     [this](const char*, std::string*) {
                         headless = true;
                         return true;
                     });
    commandLine->Add("frames", "N", "quit after N engine frames", [this](const char* value, std::string* error) {
        char* end = nullptr;
        errno = 0;
        long long n = std::strtoll(value, &end, 10);
        // Rejects an empty value, trailing text as in "60x", a number out of range and a negative
        // one. Zero passes and means no frames at all, while the default of -1 means no limit.
        if (!*value || *end || errno || n < 0) {
            *error = "expected a whole number of frames, got '" + std::string(value) + "'";
            return false;
        }
        frames = n;
        return true;
    });
    commandLine->Add("screenshot", "FILE.png", "write the last presented screen to FILE.png at exit (its folder is made)",
                     [this](const char* value, std::string* error) {
                         if (!*value) {
                             *error = "expected a file name";
                             return false;
                         }
                         screenshot = value;
                         return true;
                     });
    commandLine->Add("input", "SCRIPT", "scripted input by frame, e.g. \"10:tap:RETURN 20:close\"",
                     [this](const char* value, std::string* error) {
                         // Parsed into a throwaway script so that a mistake is reported against
                         // this option; the text itself is parsed again in Apply.
                         HostScript check;
                         if (!check.Parse(value, error)) return false;
                         input += input.empty() ? value : std::string(" ") + value;
                         return true;
                     });
    commandLine->Add("trace", nullptr, "print window, input and lifecycle steps on stdout",
                     [this](const char*, std::string*) {
                         trace = true;
                         return true;
                     });
}

bool HostOptions::Apply(HostInstance* instance, std::string* error) const {
    instance->backend = headless ? HostBackend::Headless : HostBackend::Sdl;
    instance->frameLimit = frames;
    instance->screenshot = screenshot;
    instance->trace = trace;
    return instance->script.Parse(input.c_str(), error);
}
