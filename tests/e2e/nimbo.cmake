# nimbo end to end: the real program in tmux, with socat ptys as its serial devices.
find_package(Python3 COMPONENTS Interpreter)
if(TARGET nimbo AND Python3_Interpreter_FOUND)
  foreach(group Header Ending Menu)
    add_test(NAME e2e_nimbo_${group}
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/nimbo_driver_e2e.py
                     $<TARGET_FILE:nimbo> ${group})
    set_tests_properties(e2e_nimbo_${group} PROPERTIES TIMEOUT 120)
  endforeach()
endif()
