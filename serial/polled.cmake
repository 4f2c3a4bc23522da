# The polled UART access and its binding of the application's serial operations (nimbo-polled).
add_library(nimbo_serial_polled STATIC
  ${CMAKE_CURRENT_LIST_DIR}/polled_uart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/polled_binding.cpp)
target_link_libraries(nimbo_serial_polled PUBLIC nimbo_portable)
