/*
 * Keeps one pending quit request as a flag and a code; Take hands it over once, and a later Post
 * replaces an untaken code.
 */
#include "host_quit.h"

namespace {
bool posted = false;
int32_t postedCode = 0;
}  // namespace

void HostQuit::Post(int32_t code) {
    posted = true;
    postedCode = code;
}

bool HostQuit::IsPosted() { return posted; }

bool HostQuit::Take(int32_t* code) {
    if (!posted) return false;
    posted = false;
    if (code) *code = postedCode;
    return true;
}

void HostQuit::Reset() {
    posted = false;
    postedCode = 0;
}
