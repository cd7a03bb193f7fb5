kelvaro_add_test(test_part_sale SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_part_sale.cpp LIBS kelvaro_sales)
