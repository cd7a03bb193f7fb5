kelvaro_add_test(test_waits SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_waits.cpp LIBS kelvaro_app)
