// The version every front end reports (zebwin --version, the libretro
// core's system info and its info file).
#pragma once

#define ZEBWIN_VERSION "0.1.0"
