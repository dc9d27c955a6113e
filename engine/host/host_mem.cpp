#include "host_mem.h"
