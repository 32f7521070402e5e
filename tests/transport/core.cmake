# Core transport: connection life cycle, delivery, flow control and
# robustness against junk, on loopback.
if(TARGET Wirelay)
  add_library(transport_core_fixture STATIC core/TransportFixture.cpp)
  target_include_directories(transport_core_fixture PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/core ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(transport_core_fixture PUBLIC Wirelay test_support)

  tandora_test(NAME transport_core_tests
    SOURCES core/TransportCoreTest.cpp
    LIBS transport_core_fixture
    LABELS "transport"
    TIMEOUT 90)
endif()
