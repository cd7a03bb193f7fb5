kelvaro_add_test(test_member_upgrade SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_member_upgrade.cpp LIBS kelvaro_sales)
