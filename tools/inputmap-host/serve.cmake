# inputmap-host --serve, the handset page: an HTTP and WebSocket server from
# civetweb, the terminal's QR code from libqrencode, the page's layout as
# JSON from nlohmann-json. Built off Windows; the cross build has no civetweb
# and says so when --serve is asked for.
if(WIN32)
  target_sources(inputmap-host PRIVATE ${CMAKE_CURRENT_LIST_DIR}/serve_unavailable.cpp)
  set(INPUTMAP_SERVE OFF)
  return()
endif()

# Debian's civetweb CMake package also wants the civetweb program: take the
# library and header directly.
find_library(CIVETWEB_LIBRARY civetweb)
find_path(CIVETWEB_INCLUDE_DIR civetweb.h)
find_package(nlohmann_json CONFIG)
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(QRENCODE IMPORTED_TARGET libqrencode)
endif()
if(NOT CIVETWEB_LIBRARY OR NOT CIVETWEB_INCLUDE_DIR OR NOT nlohmann_json_FOUND OR NOT QRENCODE_FOUND)
  message(FATAL_ERROR "inputmap-host --serve needs libcivetweb-dev, libqrencode-dev and nlohmann-json3-dev: "
                      "run scripts/setup.sh")
endif()
set(INPUTMAP_SERVE ON)

target_sources(inputmap-host PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/serve.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handset_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/authoring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_watch.cpp
)
target_include_directories(inputmap-host PRIVATE ${CIVETWEB_INCLUDE_DIR})
target_link_libraries(inputmap-host PRIVATE ${CIVETWEB_LIBRARY} nlohmann_json::nlohmann_json PkgConfig::QRENCODE)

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
