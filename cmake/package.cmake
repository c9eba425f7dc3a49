# The release zip for Windows users (cmake --build --preset windows --target
# package): both programs, the install scripts, a sample Tockwise.ini and
# README.txt, all at the top of the zip, so that it unpacks straight into the
# install folder. The text files get CR LF line ends whatever the checkout has.
if(NOT WIN32 OR NOT TARGET SvcTockwise)
  return()
endif()

set(TOCKWISE_PACKAGE_TEXTS install.cmd uninstall.cmd Tockwise.ini README.txt)
foreach(name ${TOCKWISE_PACKAGE_TEXTS})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/${name} ${CMAKE_BINARY_DIR}/packaging/${name}
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${name} DESTINATION .)
endforeach()
install(TARGETS Tockwise SvcTockwise RUNTIME DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Tockwise)
set(CPACK_PACKAGE_VENDOR Marlwick)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Keeps a Windows PC's clock on UTC from a GPS receiver")
set(CPACK_PACKAGE_FILE_NAME Tockwise-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
