kelvaro_add_test(test_part_sale_qry SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_part_sale_qry.cpp LIBS kelvaro_sales)
