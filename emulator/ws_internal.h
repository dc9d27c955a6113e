// Every unit's interface at once: for tests and tools that look inside the
// machine. Programs that only run it include ws.h.
#pragma once
#include "ws.h"
#include "ws_bus.h"
#include "ws_cpu.h"
#include "ws_driver.h"
#include "ws_eeprom.h"
#include "ws_io.h"
#include "ws_irq.h"
#include "ws_memory.h"
#include "ws_ports.h"
#include "ws_sound.h"
#include "ws_state.h"
#include "ws_video.h"
