# Tests of the protocol records and the XML documents (label records).
tandora_test(NAME common_records_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordGoldenTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RecordRefusalTest.cpp
  LIBS common_records
  LABELS records)

tandora_test(NAME common_xml_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/XmlDocumentTest.cpp ${CMAKE_CURRENT_LIST_DIR}/XmlMessageDocsTest.cpp
  LIBS common_xmldocs platform_xml test_support
  LABELS records)

tandora_fuzzer(NAME fuzz_common_records
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_records/RecordFuzzer.cpp
  LIBS common_records
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz_records/corpus
  LABELS records)

tandora_fuzzer(NAME fuzz_common_xml
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_xml/XmlFuzzer.cpp
  LIBS common_xmldocs
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz_xml/corpus
  LABELS records)
