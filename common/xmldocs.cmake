# The XML message documents both programs share: the base document, the
# administration documents, the room content, note and vote documents.
add_library(common_xmldocs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CXmlMessageDoc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CConferenceManagerDoc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CConfContentDoc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CNoteDoc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CVoteDoc.cpp)
target_include_directories(common_xmldocs PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(common_xmldocs PUBLIC platform_xml)
target_link_libraries(common INTERFACE common_xmldocs)
