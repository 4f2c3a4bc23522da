# nimbo-polled end to end: the real program in tmux, with socat ptys as its serial devices.
nimbo_program_test_groups(e2e_nimbo_polled nimbo-polled ${CMAKE_CURRENT_LIST_DIR}/nimbo_polled_e2e.py
                          UsageText PortFailure Terminal)
