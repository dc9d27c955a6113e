#include "ws_cpu.h"
