# nimbo: the application on the interrupt-driven driver, in the host's virtual PC (build/nimbo).
set(nimbo_needs nimbo_app nimbo_deliverable_nimbo nimbo_serial_driver_binding nimbo_serial_driver
    nimbo_host_platform)
set(nimbo_ready TRUE)
foreach(target ${nimbo_needs})
  if(NOT TARGET ${target})
    set(nimbo_ready FALSE)
  endif()
endforeach()
if(nimbo_ready)
  add_executable(nimbo ${CMAKE_SOURCE_DIR}/platform/host/services/host_main.cpp)
  # Left to right as the static libraries need each other: the application, its deliverable, the
  # binding and the driver, then the platform under them all.
  target_link_libraries(nimbo PRIVATE ${nimbo_needs} nimbo_host_flags)
else()
  message(STATUS "nimbo not built: needs ${nimbo_needs}")
endif()
