// The core's log lines, handed to the frontend's log callback (nothing is
// written when there is none).
#pragma once

void ws_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
