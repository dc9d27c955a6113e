#include "ws_io.h"
