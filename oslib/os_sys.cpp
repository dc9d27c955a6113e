#include "os_sys.h"
