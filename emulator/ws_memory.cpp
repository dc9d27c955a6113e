#include "ws_memory.h"
