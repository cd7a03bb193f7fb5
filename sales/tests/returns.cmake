kelvaro_add_test(test_return_data SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_return_data.cpp ${CMAKE_CURRENT_LIST_DIR}/ReturnFixture.h LIBS kelvaro_sales)
kelvaro_add_test(test_return_screens SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_return_screens.cpp ${CMAKE_CURRENT_LIST_DIR}/ReturnFixture.h LIBS kelvaro_sales)
