# Version files, the signed update list and its check, and the start of the
# updater: what the client, the server and the updater share about updates.
find_package(OpenSSL 3 REQUIRED)
add_library(common_update STATIC
  ${CMAKE_CURRENT_LIST_DIR}/update/Sha256.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/StartUpdater.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/UpdateCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/UpdateKey.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/UpdateList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/VersionFiles.cpp)
target_include_directories(common_update PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(common_update PUBLIC common_util Wirelay PRIVATE OpenSSL::Crypto)
