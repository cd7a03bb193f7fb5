# The menu table against every folder's registrations: links the whole program's folders.
kelvaro_add_test(test_menu_table SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_menu_table.cpp
  LIBS kelvaro_admin kelvaro_sales kelvaro_quality)
