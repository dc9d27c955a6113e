#pragma once
// Clock, sleep, quit request and memory functions, served by the host layer.
