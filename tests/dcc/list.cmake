# The DCC list window on the headless screen over a real tab strip, and its progress text.
quillon_test(dcc_list_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DCCListWindowTest.cpp
  LIBS quillon_dcc_sessions platform_backend_headless platform_backend_screenshot quillon_font_leak_suppressions)
target_compile_definitions(dcc_list_window_tests PRIVATE QUILLON_ARTIFACTS_DIR="${CMAKE_BINARY_DIR}/artifacts")
