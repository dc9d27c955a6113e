// The web build reads no zebwin.ini (inih has no WebAssembly build, and a
// page has no config folder): the page plays with the defaults. Text handed
// over all the same is reported as not read.
#include <string>
#include <vector>

#include "ConfigFile.h"

void LoadConfigText(const std::string&, InputMap*, IniSettings*, std::vector<std::string>* problems) {
    if (problems) problems->push_back("0: zebwin.ini is not read in the web build");
}

bool ReadIniSettings(const std::string&, std::vector<std::pair<std::string, std::string>>*) { return false; }
