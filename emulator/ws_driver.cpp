#include "ws_driver.h"
