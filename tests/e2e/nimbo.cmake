# nimbo end to end: the real program in tmux, with socat ptys as its serial devices.
nimbo_program_test_groups(e2e_nimbo nimbo ${CMAKE_CURRENT_LIST_DIR}/nimbo_driver_e2e.py
                          Header Ending Menu)
