// The machine interface: the one header the application includes.
#pragma once
#include "ws_state.h"
#include "ws_bus.h"
#include "ws_cpu.h"
#include "ws_memory.h"
#include "ws_io.h"
#include "ws_sound.h"
#include "ws_video.h"
#include "ws_driver.h"
