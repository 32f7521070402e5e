# Transport over impaired links: random loss from nftables inside a network
# namespace of the test's own (needs root; skipped otherwise), and
# duplication, reordering, delay and junk from a UDP relay of the test's own.
add_library(transport_lossy_harness STATIC
  lossy/NetNamespace.cpp
  lossy/UdpRelay.cpp
  lossy/MessageStream.cpp)
target_include_directories(transport_lossy_harness PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/lossy)
target_link_libraries(transport_lossy_harness PUBLIC Threads::Threads)

# The harness on its own: the checker and the relay must catch and do what
# the transfer tests rely on.
tandora_test(NAME transport_lossy_harness_tests
  SOURCES lossy/HarnessTest.cpp
  LIBS transport_lossy_harness test_support
  LABELS "transport;integration")

if(TARGET Wirelay)
  tandora_test(NAME transport_lossy_tests
    SOURCES
      lossy/LossyTransferTest.cpp
      lossy/RelayTransferTest.cpp
      lossy/JunkTest.cpp
      lossy/SpuriousResendTest.cpp
      lossy/TimingInteropTest.cpp
      lossy/WirelayPair.cpp
    LIBS Wirelay transport_lossy_harness test_support
    LABELS "transport;integration"
    TIMEOUT 150
    VARIANT_SUFFIX .plain VARIANT_ENV TANDORA_WIRELAY_TIMING=plain)
endif()
