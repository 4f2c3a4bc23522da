# nimbo: the application on the interrupt-driven driver, in the host's virtual PC (build/nimbo).
set(nimbo_needs nimbo_app nimbo_deliverable_nimbo nimbo_serial_driver_binding nimbo_serial_driver
    nimbo_host_platform)
nimbo_missing_targets(nimbo_missing ${nimbo_needs})
if(NOT nimbo_missing)
  add_executable(nimbo ${CMAKE_SOURCE_DIR}/platform/host/services/host_main.cpp)
  # Left to right as the static libraries need each other: the application, its deliverable, the
  # binding and the driver, then the platform under them all.
  target_link_libraries(nimbo PRIVATE ${nimbo_needs} nimbo_host_flags)
else()
  message(STATUS "nimbo not built: needs ${nimbo_missing}")
endif()
