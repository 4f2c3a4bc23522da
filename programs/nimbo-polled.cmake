# nimbo-polled: the application on the polled UART, in the host's virtual PC (build/nimbo-polled).
set(nimbo_polled_needs nimbo_app nimbo_deliverable_polled nimbo_serial_polled nimbo_host_platform)
nimbo_missing_targets(nimbo_polled_missing ${nimbo_polled_needs})
if(NOT nimbo_polled_missing)
  add_executable(nimbo-polled ${CMAKE_SOURCE_DIR}/platform/host/services/host_main.cpp)
  # Left to right as the static libraries need each other: the application, its deliverable, the
  # serial layer, then the platform under them all.
  target_link_libraries(nimbo-polled PRIVATE ${nimbo_polled_needs} nimbo_host_flags)
else()
  message(STATUS "nimbo-polled not built: needs ${nimbo_polled_missing}")
endif()
