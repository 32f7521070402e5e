# Tests of the ADO classes over real database files (label db).
tandora_test(NAME common_ado_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AdoValueTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AdoConnectionTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/AdoRecordSetTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AdoCommandTest.cpp
  LIBS common_ado test_support
  LABELS db)
