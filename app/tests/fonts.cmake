# The programs' typeface draws every character of their texts, and prints them so that a PDF's
# text reads back as the same characters.
kelvaro_add_test(test_fonts SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_fonts.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LayoutCheck.cpp ${CMAKE_CURRENT_SOURCE_DIR}/LayoutCheck.h LIBS kelvaro_app)
