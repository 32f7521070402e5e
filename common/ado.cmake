# The ADO classes over the file database: connection, record set, command
# and parameter, and the value conversions they share.
add_library(common_ado STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AdoVariant.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CAdoConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CAdoRecordSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CAdoCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CAdoParameter.cpp)
target_include_directories(common_ado PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(common_ado PUBLIC platform_db platform_xml Corelay)
target_link_libraries(common INTERFACE common_ado)
