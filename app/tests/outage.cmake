kelvaro_add_test(test_outage SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_outage.cpp LIBS kelvaro_app)
