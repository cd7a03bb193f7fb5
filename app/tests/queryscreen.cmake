kelvaro_add_test(test_queryscreen SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_queryscreen.cpp LIBS kelvaro_app)
