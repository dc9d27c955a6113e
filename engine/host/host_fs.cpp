#include "host_fs.h"
