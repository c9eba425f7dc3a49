# The release zip for Windows users (cmake --build --preset windows --target
# package): the programs, the install scripts, Tockwise.ini.sample,
# README.txt and DEPLOY.txt, all at the top of the zip, so that it unpacks straight into the
# install folder. The settings travel as Tockwise.ini.sample, so that a newer
# zip unpacked over the folder never overwrites the user's Tockwise.ini
# (install.cmd makes Tockwise.ini from it when there is none). The text files
# get CR LF line ends whatever the checkout has. The Windows Installer package
# beside it is built with every build (cmake/msi.cmake), and so by this target too.
if(NOT WIN32 OR NOT TARGET SvcTockwise)
  return()
endif()

# The package's codes, published in DEPLOY.txt; build-msi derives the same
# ProductCode from the version.
set(TOCKWISE_UPGRADE_CODE 5E0C6F7A-3B52-4C8E-9D1B-7A4F2E6C8B31)
string(UUID TOCKWISE_PRODUCT_CODE NAMESPACE ${TOCKWISE_UPGRADE_CODE}
       NAME "Tockwise ${PROJECT_VERSION}" TYPE SHA1 UPPER)

set(TOCKWISE_PACKAGE_TEXTS install.cmd uninstall.cmd timeserver.cmd Tockwise.ini.sample README.txt
                           DEPLOY.txt)
foreach(name ${TOCKWISE_PACKAGE_TEXTS})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/${name} ${CMAKE_BINARY_DIR}/packaging/${name}
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${name} DESTINATION .)
endforeach()

# The programs of the release; the check program joins them once it is built here.
set(TOCKWISE_PACKAGE_PROGRAMS Tockwise SvcTockwise)
if(TARGET TockwiseCheck)
  list(APPEND TOCKWISE_PACKAGE_PROGRAMS TockwiseCheck)
endif()
install(TARGETS ${TOCKWISE_PACKAGE_PROGRAMS} RUNTIME DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Tockwise)
set(CPACK_PACKAGE_VENDOR Marlwick)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Keeps a Windows PC's clock on UTC from a GPS receiver")
set(CPACK_PACKAGE_FILE_NAME Tockwise-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
# Signing (docs/packaging.md): packaging/sign signs when TOCKWISE_SIGN_PFX is set
# in the build's environment, after stripping: in the zip's staging folder, the
# package's staged programs and the package itself.
set(TOCKWISE_SIGN ${CMAKE_SOURCE_DIR}/packaging/sign)
set(CPACK_TOCKWISE_SIGN ${TOCKWISE_SIGN})
# The package beside the zip, checked at the release (cmake/msi.cmake builds it).
set(CPACK_TOCKWISE_MSI ${CMAKE_BINARY_DIR}/Tockwise-${PROJECT_VERSION}-win64.msi)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/sign-zip.cmake)
include(CPack)

# The package's custom action DLL is signed with the programs: application
# control may block an unsigned DLL that the installer unpacks.
set(TOCKWISE_SIGN_STAGED COMMAND ${TOCKWISE_SIGN} ${CMAKE_BINARY_DIR}/msi-files/TockwiseChecks.dll)
foreach(program ${TOCKWISE_PACKAGE_PROGRAMS})
  list(APPEND TOCKWISE_SIGN_STAGED ${CMAKE_BINARY_DIR}/msi-files/${program}.exe)
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/msi.cmake)
if(TOCKWISE_MSI)
  add_custom_command(OUTPUT ${TOCKWISE_MSI} APPEND COMMAND ${TOCKWISE_SIGN} ${TOCKWISE_MSI})
endif()
