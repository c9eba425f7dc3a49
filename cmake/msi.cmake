# The Windows Installer package build/windows/Tockwise-<version>-win64.msi,
# remade with every build when the programs or the package sources change
# (target "msi"; "package" builds everything first, so it makes the zip and
# the msi). packaging/msi/build-msi makes it from a folder of the release's
# files: the stripped programs, README.txt, DEPLOY.txt, Tockwise.ini.sample and
# timeserver.cmd.
if(NOT WIN32 OR NOT TARGET SvcTockwise)
  return()
endif()

find_program(TOCKWISE_WIXL wixl)
find_program(TOCKWISE_MSIBUILD msibuild)
if(NOT TOCKWISE_WIXL OR NOT TOCKWISE_MSIBUILD)
  message(WARNING "wixl or msibuild not found (Debian packages wixl, msitools): no .msi is built")
  return()
endif()

# The package's custom action CheckSettings: the values of its public
# properties checked with Tockwise's own settings parsers.
tockwise_platform(CHECKS_PLATFORM console files)
add_library(TockwiseChecks SHARED ${CMAKE_SOURCE_DIR}/packaging/msi/check_settings_action.cpp
            ${CMAKE_SOURCE_DIR}/packaging/msi/setting_checks.cpp
            ${CMAKE_SOURCE_DIR}/clocksync/settings/receiver_settings.cpp
            ${CMAKE_SOURCE_DIR}/clocksync/settings/settings_warning.cpp ${CHECKS_PLATFORM})
# "msi" alone would name the target below.
target_link_libraries(TockwiseChecks PRIVATE -lmsi ${PLATFORM_LIBS})
set_target_properties(TockwiseChecks PROPERTIES PREFIX "")

set(TOCKWISE_MSI ${CMAKE_BINARY_DIR}/Tockwise-${PROJECT_VERSION}-win64.msi)
set(TOCKWISE_MSI_FILES ${CMAKE_BINARY_DIR}/msi-files)
set(TOCKWISE_MSI_WITH_CHECK no)
if(TARGET TockwiseCheck)
  set(TOCKWISE_MSI_WITH_CHECK yes)
endif()

set(stage_programs)
foreach(program ${TOCKWISE_PACKAGE_PROGRAMS})
  list(APPEND stage_programs COMMAND ${CMAKE_STRIP} -o ${TOCKWISE_MSI_FILES}/${program}.exe
       $<TARGET_FILE:${program}>)
endforeach()
file(GLOB msi_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/msi/*)

add_custom_command(
  OUTPUT ${TOCKWISE_MSI}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TOCKWISE_MSI_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TOCKWISE_MSI_FILES}
  ${stage_programs}
  COMMAND ${CMAKE_STRIP} -o ${TOCKWISE_MSI_FILES}/TockwiseChecks.dll $<TARGET_FILE:TockwiseChecks>
  ${TOCKWISE_SIGN_STAGED}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/packaging/README.txt
          ${CMAKE_BINARY_DIR}/packaging/DEPLOY.txt
          ${CMAKE_BINARY_DIR}/packaging/Tockwise.ini.sample
          ${CMAKE_BINARY_DIR}/packaging/timeserver.cmd ${TOCKWISE_MSI_FILES}
  COMMAND ${CMAKE_SOURCE_DIR}/packaging/msi/build-msi ${TOCKWISE_MSI} ${PROJECT_VERSION}
          ${TOCKWISE_MSI_FILES} ${TOCKWISE_MSI_WITH_CHECK}
  DEPENDS ${TOCKWISE_PACKAGE_PROGRAMS} TockwiseChecks ${msi_sources} ${CMAKE_BINARY_DIR}/packaging/README.txt
          ${CMAKE_BINARY_DIR}/packaging/DEPLOY.txt ${CMAKE_BINARY_DIR}/packaging/Tockwise.ini.sample
          ${CMAKE_BINARY_DIR}/packaging/timeserver.cmd
  COMMENT "Building Tockwise-${PROJECT_VERSION}-win64.msi"
  VERBATIM)
add_custom_target(msi ALL DEPENDS ${TOCKWISE_MSI})
