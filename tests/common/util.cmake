# Tests of the INI files, registry values and autostart entries, the log
# file, the program folders and the small helpers; and the INI fuzz target.
tandora_test(NAME common_util_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/IniFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LogFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgramFolderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegistryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UtilityFunctionsTest.cpp
  LIBS common_util test_support
  LABELS common)
tandora_fuzzer(NAME ini_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IniFileFuzz.cpp
  LIBS common_util
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/ini
  LABELS common)
