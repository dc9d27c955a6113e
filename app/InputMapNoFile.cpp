// The web build reads no key file (inih has no WebAssembly build, and a page
// has no config folder): the page plays with the default keys. A file named
// all the same is reported as not read.
#include <string>
#include <vector>

#include "InputMap.h"

void InputMap::Load(const std::string&, std::vector<std::string>* problems) {
    if (problems) problems->push_back("0: key files are not read in the web build");
}

void InputMap::LoadText(const std::string&, std::vector<std::string>* problems) {
    if (problems) problems->push_back("0: key files are not read in the web build");
}
