#include "ws_video.h"
