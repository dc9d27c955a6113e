// Placeholder until the system library lands: the log drops every entry.
#include "os_log.h"
void LogOpen() {}
void LogPrint(const char*, ...) {}
