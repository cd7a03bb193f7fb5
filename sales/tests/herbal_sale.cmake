kelvaro_add_test(test_herbal_sale SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_herbal_sale.cpp LIBS kelvaro_sales)
