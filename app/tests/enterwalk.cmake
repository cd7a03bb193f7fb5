# The Enter walk over every registered screen: the layout check's tour, the whole program's
# folders linked.
kelvaro_add_test(test_enter_walk SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_enter_walk.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ScreenTour.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ScreenTour.h
  ${CMAKE_CURRENT_SOURCE_DIR}/LayoutCheck.cpp ${CMAKE_CURRENT_SOURCE_DIR}/LayoutCheck.h
  LIBS kelvaro_admin kelvaro_sales kelvaro_quality)
