# A reception, save, load and return in each program, in tmux with a socat pty as the device.
foreach(program nimbo-polled nimbo)
  if(TARGET ${program} AND Python3_Interpreter_FOUND)
    add_test(NAME e2e_picture_${program}
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/picture_e2e.py $<TARGET_FILE:${program}>)
    set_tests_properties(e2e_picture_${program} PROPERTIES TIMEOUT 90)
  endif()
endforeach()
