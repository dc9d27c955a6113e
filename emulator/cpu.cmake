# The V30MZ core as an object library: its only outside calls are the four
# of ws_bus.h, so tests can link it against a flat test bus.
add_library(ws_cpu_obj OBJECT ws_cpu.cpp)
target_include_directories(ws_cpu_obj PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(ws_cpu_obj PRIVATE zeb_warnings)
