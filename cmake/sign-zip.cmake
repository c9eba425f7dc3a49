# CPack runs this after staging the zip's files (stripped) and before zipping
# them: packaging/sign signs the programs when TOCKWISE_SIGN_PFX is set.
file(GLOB_RECURSE programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe)
execute_process(COMMAND ${CPACK_TOCKWISE_SIGN} ${programs} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "packaging/sign could not sign the zip's programs")
endif()
