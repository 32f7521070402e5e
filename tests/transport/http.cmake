# Tests of `Wirelay`'s HTTP client (against a scripted server on loopback),
# its parsers, name resolution and the message framer.
tandora_test(NAME HttpTest
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/HttpClientTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HttpParsingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ResolveTest.cpp
  LIBS wirelay_http test_support
  LABELS http
  TIMEOUT 60)

# The framer reads real datagram batches of the transport.
if(TARGET Wirelay)
  tandora_test(NAME ParserTest
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ParserTest.cpp
    LIBS wirelay_http Wirelay
    LABELS http)
endif()

tandora_fuzzer(NAME http_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HttpFuzz.cpp
  LIBS wirelay_http
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/HttpCorpus
  LABELS http)
if(TARGET Wirelay)
  tandora_fuzzer(NAME parser_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ParserFuzz.cpp
    LIBS wirelay_http Wirelay
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/ParserCorpus
    LABELS http)
endif()
