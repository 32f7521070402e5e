# Core transport: connection life cycle, delivery, flow control and
# robustness against junk, on loopback; a second process as the peer.
if(TARGET Wirelay)
  add_library(transport_core_fixture STATIC core/TransportFixture.cpp)
  target_include_directories(transport_core_fixture PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/core ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(transport_core_fixture PUBLIC Wirelay test_support)

  tandora_test(NAME transport_core_tests
    SOURCES core/TransportCoreTest.cpp core/TransportRobustTest.cpp core/TransportReliabilityTest.cpp
    LIBS transport_core_fixture
    LABELS "transport"
    TIMEOUT 90
    VARIANT_SUFFIX .plain VARIANT_ENV TANDORA_WIRELAY_TIMING=plain)

  add_executable(transport_peer core/TransportPeerMain.cpp)
  target_link_libraries(transport_peer PRIVATE Wirelay)
  target_include_directories(transport_peer PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  tandora_test(NAME transport_process_tests
    SOURCES core/TransportProcessTest.cpp
    LIBS transport_core_fixture
    LABELS "transport;integration"
    TIMEOUT 90
    VARIANT_SUFFIX .plain VARIANT_ENV TANDORA_WIRELAY_TIMING=plain)
  add_dependencies(transport_process_tests transport_peer)
  target_compile_definitions(transport_process_tests PRIVATE TRANSPORT_PEER_PATH="$<TARGET_FILE:transport_peer>")
endif()
