#include "host_time.h"
