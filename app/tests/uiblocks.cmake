kelvaro_add_test(test_uiblocks SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_uiblocks.cpp LIBS kelvaro_app)
