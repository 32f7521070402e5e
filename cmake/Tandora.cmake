# Helpers shared by every area's CMakeLists.txt.

# tandora_test(NAME name SOURCES ... LIBS ... LABELS ... [TIMEOUT s] [ENV ...]
#              [WRAPPER program] [RESOURCE_LOCK name] [PROCESSORS n] [RUN_SERIAL]
#              [COST n] [VARIANT_SUFFIX suffix VARIANT_ENV ...])
# One GoogleTest executable registered with CTest, each test case a CTest
# test found by listing the executable's cases, so every case runs, each in
# a process of its own. WRAPPER runs the executable (listing and cases) when
# it needs a session the test cannot set up itself. Cases that hold the same
# RESOURCE_LOCK never run at once. PROCESSORS tells CTest how many of its
# parallel jobs one case takes (a meeting of several real programs), so that
# a loaded machine, or the slower sanitizer build, does not run more of them
# at once than the processors carry; RUN_SERIAL cases run with no other
# test beside them. COST puts long cases first: a clean build has no
# timings of earlier runs, and CTest would start its longest case last,
# when nothing is left to run beside it. With VARIANT_SUFFIX every test case is
# registered a second time, named with the suffix, with VARIANT_ENV added to
# its environment (the transport tests run so under both timings).
# Without TANDORA_UI_TESTS an executable labelled ui is left out of the
# default build and registers no tests (the sanitizer pass skips them).
function(tandora_test)
  cmake_parse_arguments(T "RUN_SERIAL" "NAME;TIMEOUT;WRAPPER;RESOURCE_LOCK;PROCESSORS;COST;VARIANT_SUFFIX" "SOURCES;LIBS;LABELS;ENV;VARIANT_ENV"
                        ${ARGN})
  if(NOT TANDORA_UI_TESTS AND "ui" IN_LIST T_LABELS)
    add_executable(${T_NAME} EXCLUDE_FROM_ALL ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_WRAPPER)
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR ${T_WRAPPER})
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Lists do not pass whole through the discovery script's arguments, so the
  # labels and the environment are set by a script of ours that CTest reads
  # after the discovered tests.
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${T_NAME}_TESTS
    PROPERTIES TIMEOUT ${T_TIMEOUT})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_properties.cmake)
  set(lock "")
  if(T_RESOURCE_LOCK)
    set(lock " RESOURCE_LOCK \"${T_RESOURCE_LOCK}\"")
  endif()
  if(T_PROCESSORS)
    string(APPEND lock " PROCESSORS ${T_PROCESSORS}")
  endif()
  if(T_RUN_SERIAL)
    string(APPEND lock " RUN_SERIAL TRUE")
  endif()
  if(T_COST)
    string(APPEND lock " COST ${T_COST}")
  endif()
  string(CONCAT content
    "foreach(t IN LISTS ${T_NAME}_TESTS)\n"
    "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${T_LABELS}\" ENVIRONMENT \"${T_ENV}\"${lock})\n"
    "endforeach()\n")
  if(T_VARIANT_SUFFIX)
    gtest_discover_tests(${T_NAME}
      DISCOVERY_TIMEOUT 60
      TEST_SUFFIX ${T_VARIANT_SUFFIX}
      TEST_LIST ${T_NAME}_VARIANT_TESTS
      PROPERTIES TIMEOUT ${T_TIMEOUT})
    set(variant_env ${T_ENV} ${T_VARIANT_ENV})
    string(APPEND content
      "foreach(t IN LISTS ${T_NAME}_VARIANT_TESTS)\n"
      "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${T_LABELS}\" ENVIRONMENT \"${variant_env}\"${lock})\n"
      "endforeach()\n")
  endif()
  file(WRITE ${script} "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# tandora_fuzzer(NAME name SOURCES ... LIBS ... CORPUS dir)
# With TANDORA_FUZZ (clang) a libFuzzer target; otherwise a replay program
# that runs the committed seed corpus under CTest, so the entry point is
# exercised by every build.
function(tandora_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_include_directories(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  if(TANDORA_FUZZ)
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY TANDORA_FUZZERS "${F_NAME}|${F_CORPUS}")
  else()
    target_sources(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
    if(F_CORPUS)
      add_test(NAME ${F_NAME}.replay COMMAND ${F_NAME} ${F_CORPUS})
      set_tests_properties(${F_NAME}.replay PROPERTIES LABELS "${F_LABELS};fuzz" TIMEOUT 120)
    endif()
  endif()
endfunction()

# tandora_build_paths(target PRIVATE|PUBLIC NAME path [NAME path ...])
# Each NAME becomes a macro for the path of a program, a plug-in or a folder
# of the build, as a `const char*`. The path is compiled in relative to the
# build's top folder and joined to it at run time
# (tests/support/BuildPath.h), so that the objects are the same whatever
# folder the build is in, and a build of the same commit elsewhere (CI's
# clone) hits the compiler cache a developer's build filled.
function(tandora_build_paths target scope)
  set(defs "")
  set(rest ${ARGN})
  while(rest)
    list(POP_FRONT rest name path)
    list(APPEND defs "${name}=::testsupport::BuildPath(\"$<PATH:RELATIVE_PATH,${path},${CMAKE_BINARY_DIR}>\")")
  endwhile()
  target_compile_definitions(${target} ${scope} ${defs})
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR}/tests)
endfunction()
