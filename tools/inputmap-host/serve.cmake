# inputmap-host --serve, the handset page: an event-driven HTTP and WebSocket
# server on Boost.Beast and Asio (header-only, from libboost-dev), the
# terminal's QR code from libqrencode, the page's layout as JSON from
# nlohmann-json. Built off Windows; the cross build has none of them and says
# so when --serve is asked for.
if(WIN32)
  target_sources(inputmap-host PRIVATE ${CMAKE_CURRENT_LIST_DIR}/serve_unavailable.cpp)
  set(INPUTMAP_SERVE OFF)
  return()
endif()

find_package(Boost 1.74 CONFIG COMPONENTS headers)
find_package(nlohmann_json CONFIG)
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(QRENCODE IMPORTED_TARGET libqrencode)
endif()
if(NOT Boost_FOUND OR NOT nlohmann_json_FOUND OR NOT QRENCODE_FOUND)
  message(FATAL_ERROR "inputmap-host --serve needs libboost-dev, libqrencode-dev and nlohmann-json3-dev: "
                      "run scripts/setup.sh")
endif()
set(INPUTMAP_SERVE ON)

target_sources(inputmap-host PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/serve.cpp
  ${CMAKE_CURRENT_LIST_DIR}/web_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handset_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/authoring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_watch.cpp
)
target_link_libraries(inputmap-host PRIVATE Boost::headers nlohmann_json::nlohmann_json PkgConfig::QRENCODE)

# The page's files beside the program, where --serve reads them.
set(page_files index.html handset.css handset.js editor.js)
set(page_copies)
foreach(file ${page_files})
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/handset-page/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/page/${file} ${CMAKE_BINARY_DIR}/handset-page/${file}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/page/${file})
  list(APPEND page_copies ${CMAKE_BINARY_DIR}/handset-page/${file})
endforeach()
add_custom_target(handset-page ALL DEPENDS ${page_copies})
add_dependencies(inputmap-host handset-page)
