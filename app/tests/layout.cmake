# The layout check over every registered screen, at the two screen sizes the shop's
# workstations have (links the whole program's folders).
kelvaro_add_test(test_layout_check SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_layout_check.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LayoutCheck.cpp ${CMAKE_CURRENT_SOURCE_DIR}/LayoutCheck.h
  ${CMAKE_CURRENT_SOURCE_DIR}/ScreenTour.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ScreenTour.h
  LIBS kelvaro_admin kelvaro_sales kelvaro_quality)
add_test(NAME test_layout_check_1024 COMMAND test_layout_check 1024x768)
set_tests_properties(test_layout_check_1024 PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KELVARO_SOURCE_DIR=${KELVARO_SOURCE_DIR}" TIMEOUT 600)
