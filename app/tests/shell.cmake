kelvaro_add_test(test_shell SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_shell.cpp LIBS kelvaro_app)
