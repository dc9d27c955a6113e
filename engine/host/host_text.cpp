#include "host_text.h"
