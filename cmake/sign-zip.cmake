# CPack runs this after staging the zip's files (stripped) and before zipping
# them: packaging/sign signs the programs when TOCKWISE_SIGN_PFX is set. The
# package beside the zip is checked too: with the certificate set, a package
# left unsigned by an earlier build without it fails the release.
file(GLOB_RECURSE programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe)
execute_process(COMMAND ${CPACK_TOCKWISE_SIGN} ${programs} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "packaging/sign could not sign the zip's programs")
endif()
if(EXISTS ${CPACK_TOCKWISE_MSI})
  execute_process(COMMAND ${CPACK_TOCKWISE_SIGN} --signed-package ${CPACK_TOCKWISE_MSI}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the package ${CPACK_TOCKWISE_MSI} is not signed throughout")
  endif()
endif()
