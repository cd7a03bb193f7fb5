kelvaro_add_test(test_lists SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_lists.cpp LIBS kelvaro_app)
