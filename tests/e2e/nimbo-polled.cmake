# nimbo-polled end to end: the real program in tmux, with socat ptys as its serial devices.
find_package(Python3 COMPONENTS Interpreter)
if(TARGET nimbo-polled AND Python3_Interpreter_FOUND)
  foreach(group UsageText PortFailure Terminal)
    add_test(NAME e2e_nimbo_polled_${group}
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/nimbo_polled_e2e.py
                     $<TARGET_FILE:nimbo-polled> ${group})
    set_tests_properties(e2e_nimbo_polled_${group} PROPERTIES TIMEOUT 120)
  endforeach()
endif()
