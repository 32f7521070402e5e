# Protocol records, control types and media kinds: one definition of every
# byte the client and the server exchange.
add_library(common_records STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ControlTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolRecords.cpp)
target_include_directories(common_records PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(common_records PUBLIC Corelay)
target_link_libraries(common INTERFACE common_records)
