kelvaro_add_test(test_return_data SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_return_data.cpp LIBS kelvaro_sales)
