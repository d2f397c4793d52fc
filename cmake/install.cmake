# cmake --install and the packages: a .deb of the Linux build, a .zip of the
# Windows one (scripts/package.sh makes both).
#
# Linux: bin/inputmap-host, lib/libinputmap.so, the handset page under
# share/inputmap/, docs and examples under share/doc/inputmap/, the manual
# under share/man/man1/. Windows: the DLL, the host tool, docs and examples in
# one folder that a user drops beside the host application.
include(GNUInstallDirs)

if(WIN32)
  set(module_dir .)
  set(doc_dir .)
  install(TARGETS inputmap inputmap-host RUNTIME DESTINATION . LIBRARY DESTINATION .)
else()
  set(module_dir lib)
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/inputmap)
  set(page_dir ${CMAKE_INSTALL_DATADIR}/inputmap/handset-page)
  install(TARGETS inputmap-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS inputmap LIBRARY DESTINATION ${module_dir})
  if(INPUTMAP_SERVE)
    install(DIRECTORY ${CMAKE_BINARY_DIR}/handset-page/ DESTINATION ${page_dir})
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/docs/inputmap-host.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # The installed tool finds its module and page from its own folder.
  file(RELATIVE_PATH module_from_bin /${CMAKE_INSTALL_BINDIR} /${module_dir})
  file(RELATIVE_PATH page_from_bin /${CMAKE_INSTALL_BINDIR} /${page_dir})
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/tools/inputmap-host/install_paths.cpp APPEND PROPERTY COMPILE_DEFINITIONS
               INPUTMAP_INSTALLED_MODULE_DIR="${module_from_bin}" INPUTMAP_INSTALLED_PAGE_DIR="${page_from_bin}")
endif()

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${doc_dir})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${doc_dir}/docs FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
# The examples as a user starts from them: settings, sessions, what they print.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${doc_dir}/examples
        PATTERN "CMakeLists.txt" EXCLUDE)

set(CPACK_PACKAGE_NAME inputmap)
set(CPACK_PACKAGE_VENDOR "inputmap developers")
set(CPACK_PACKAGE_CONTACT "inputmap developers <inputmap@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "input-mapping module for a touch-screen handset, and its host tool")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The dependencies are read off the libraries the binaries link.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "A host application forwards a handset's touches, accelerometer samples, button codes\n and connection events to the module, which turns them into keystrokes, mouse input,\n a virtual joystick, sounds and vibration requests, driven by an XML settings file.\n inputmap-host plays sessions, checks settings files and serves a handset page.")
endif()
include(CPack)
