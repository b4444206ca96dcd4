# The file transfer session: real loopback connections, real files, dialogs on the headless screen.
quillon_test(dcc_send_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DCCSendTest.cpp
  LIBS quillon_dcc_sessions quillon_test_support platform_backend_headless platform_backend_screenshot
    quillon_font_leak_suppressions)
