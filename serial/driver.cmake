# The interrupt-driven serial driver and its binding of the application's serial operations (nimbo).
add_library(nimbo_serial_driver STATIC
  ${CMAKE_CURRENT_LIST_DIR}/com_ports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/com_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/com_receive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/com_open.cpp
  ${CMAKE_CURRENT_LIST_DIR}/com_start.cpp
  ${CMAKE_CURRENT_LIST_DIR}/com_transmit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/com_self_test.cpp)
target_link_libraries(nimbo_serial_driver PUBLIC nimbo_portable)

add_library(nimbo_serial_driver_binding STATIC ${CMAKE_CURRENT_LIST_DIR}/driver_binding.cpp)
target_link_libraries(nimbo_serial_driver_binding PUBLIC nimbo_serial_driver)
