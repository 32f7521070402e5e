# The server `DIZ`: its core (all conference state and logic, no window) as
# the static library `diz_core`, the store over the server's database, and
# the program, which adds the listeners of diz/relay.
add_library(diz_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/conference/CMainFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conference/CMainFrame_Login.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conference/CMainFrame_Sessions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conference/CMainFrame_Dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conference/CMainFrame_Votes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conference/CMainFrame_Rooms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conference/CMainFrame_Version.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conference/RoomDates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conference/SessionGrants.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conference/SingleInstance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/relay/MessageAssembler.cpp)
target_include_directories(diz_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(diz_core PUBLIC common_records common_xmldocs common_util common_update platform_sys Corelay
                      Threads::Threads)

if(TARGET diz_database)
  add_library(diz_store STATIC ${CMAKE_CURRENT_LIST_DIR}/conference/CServerDatabaseStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/conference/CServerVoteStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/conference/CServerRoomStore.cpp)
  target_link_libraries(diz_store PUBLIC diz_core diz_database)
endif()

if(TARGET diz_relay AND TARGET diz_store)
  add_executable(DIZ ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
  target_link_libraries(DIZ PRIVATE diz_relay diz_store)
  # With the administration library the program answers type 72, room
  # content and notes through it (the bridge registers itself at start-up).
  if(TARGET diz_management)
    target_sources(DIZ PRIVATE ${CMAKE_CURRENT_LIST_DIR}/conference/AdminBridge.cpp)
    target_link_libraries(DIZ PRIVATE diz_management)
  endif()
endif()
