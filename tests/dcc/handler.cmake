# The DCC handler and the reader of incoming DCC requests. The reader is pure text, so its test
# builds it alone rather than pulling in the sessions and their windows.
quillon_test(dcc_request_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DCCRequestTest.cpp ${PROJECT_SOURCE_DIR}/src/dcc/DCCRequest.cpp
  LIBS platform_base)

# The handler over the real sessions and windows: loopback sockets, real files, the headless screen.
quillon_test(dcc_manager_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DCCManagerTest.cpp
  LIBS quillon_dcc_sessions quillon_test_support platform_backend_headless platform_backend_screenshot
    quillon_font_leak_suppressions)
target_compile_definitions(dcc_manager_tests PRIVATE QUILLON_ARTIFACTS_DIR="${CMAKE_BINARY_DIR}/artifacts")
