# The server's database: its life cycle over the ADO classes, the schema of
# its file, and the stored form of room and user passwords.
find_package(OpenSSL 3 REQUIRED)
add_library(diz_database STATIC
  ${CMAKE_CURRENT_LIST_DIR}/conference/CServerDatabase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conference/DatabaseSchema.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conference/StoredPassword.cpp)
target_include_directories(diz_database PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(diz_database PUBLIC common_ado common_util platform_db Corelay OpenSSL::Crypto)
