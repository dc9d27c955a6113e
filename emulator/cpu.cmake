# The V30MZ core as an object library: its only outside calls are the five
# of ws_bus.h, so tests can link it against a flat test bus.
add_library(ws_cpu_obj OBJECT
  ws_state.cpp ws_cpu.cpp ws_cpu_alu.cpp ws_cpu_move.cpp ws_cpu_flow.cpp ws_cpu_string.cpp)
target_include_directories(ws_cpu_obj PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(ws_cpu_obj PRIVATE zeb_warnings)
