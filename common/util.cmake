# Settings files, per-user values and start at log-on, the log file, the
# program folders and small helpers that the client and the server share.
add_library(common_util STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AtomicFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Base64.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IniFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextBytes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UtilityFunctions.cpp)
target_include_directories(common_util PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(common_util PUBLIC Threads::Threads)
target_link_libraries(common INTERFACE common_util)
