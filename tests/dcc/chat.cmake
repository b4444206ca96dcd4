# Direct chat: the session over real loopback connections and its window on the headless screen.
quillon_test(dcc_chat_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DCCChatTest.cpp
  LIBS quillon_dcc_sessions quillon_test_support platform_backend_headless platform_backend_screenshot
    quillon_font_leak_suppressions)
target_compile_definitions(dcc_chat_tests PRIVATE QUILLON_ARTIFACTS_DIR="${CMAKE_BINARY_DIR}/artifacts")
