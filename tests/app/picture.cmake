# The picture parts of the application on a fresh virtual PC per test. Reception runs once with
# nimbo's scrolling and once with nimbo-polled's wrapping; both on the polled UART.
if(TARGET nimbo_host_platform AND TARGET nimbo_test_support AND TARGET nimbo_printer)
  add_library(picture_session STATIC picture_session.cpp)
  target_link_libraries(picture_session PUBLIC nimbo_app nimbo_serial_polled nimbo_test_support
                        nimbo_host_platform GTest::gtest)

  add_executable(picture_scrolling_tests reception_test.cpp reception_scroll_test.cpp image_menu_test.cpp)
  target_link_libraries(picture_scrolling_tests PRIVATE picture_session nimbo_app nimbo_deliverable_nimbo
                        nimbo_printer GTest::gtest_main)
  gtest_discover_tests(picture_scrolling_tests TEST_PREFIX "nimbo.")

  add_executable(picture_wrapping_tests reception_test.cpp reception_wrap_test.cpp)
  target_link_libraries(picture_wrapping_tests PRIVATE picture_session nimbo_app nimbo_deliverable_polled
                        GTest::gtest_main)
  gtest_discover_tests(picture_wrapping_tests TEST_PREFIX "nimbo-polled.")
endif()
