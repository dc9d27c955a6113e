#pragma once
// The engine's log file "log.zeblog".
void LogOpen();
void LogPrint(const char* format, ...);
