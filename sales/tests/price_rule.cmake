kelvaro_add_test(test_price_rule SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_price_rule.cpp LIBS kelvaro_sales kelvaro_quality)
