kelvaro_add_test(test_salesta_data SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_salesta_data.cpp ${CMAKE_CURRENT_LIST_DIR}/SaleStaFixture.h LIBS kelvaro_sales)
kelvaro_add_test(test_salesta_screen SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_salesta_screen.cpp ${CMAKE_CURRENT_LIST_DIR}/SaleStaFixture.h LIBS kelvaro_sales)
kelvaro_add_test(test_summaries SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_summaries.cpp LIBS kelvaro_sales)
