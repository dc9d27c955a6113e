#include "ws_sound.h"
