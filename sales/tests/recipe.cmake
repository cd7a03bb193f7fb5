kelvaro_add_test(test_recipe SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_recipe.cpp LIBS kelvaro_sales)
