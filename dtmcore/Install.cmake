# The installation of the DTM: the library, the whole dtmcore/files/ folder beside it, the outside
# COM classes and the platform layer with the frame's resource library, all in one folder, then
# their registration in the platform's registry file ($PLATFORM_REGISTRY). A staged installation
# (DESTDIR) is not registered.
set(ZELK_DTM_INSTALL_DIR "ZELK_HART_PELTO" CACHE STRING "Folder of the DTM below the installation prefix")
option(ZELK_INSTALL_REGISTER "Register the installed libraries" ON)

set(_zelk_installed ZELK_HART_PELTO zelk_commeventsproxy CORVANTSatellite_01 platform)
foreach(_t ${_zelk_installed})
  set_target_properties(${_t} PROPERTIES INSTALL_RPATH "$ORIGIN")
endforeach()
install(TARGETS ${_zelk_installed} LIBRARY DESTINATION ${ZELK_DTM_INSTALL_DIR})
install(TARGETS zelk-regsvr RUNTIME DESTINATION ${ZELK_DTM_INSTALL_DIR})
set_target_properties(zelk-regsvr PROPERTIES INSTALL_RPATH "$ORIGIN")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/dtmcore/files/ DESTINATION ${ZELK_DTM_INSTALL_DIR})
# The frame's resource library beside the platform layer, where the controls' icon table looks.
install(FILES ${ZELK_FRAME_RESOURCE_FILE} DESTINATION ${ZELK_DTM_INSTALL_DIR})
install(DIRECTORY ${ZELK_FRAME_RESOURCE_ICONS} DESTINATION ${ZELK_DTM_INSTALL_DIR})

if(ZELK_INSTALL_REGISTER)
  # The outside classes first: the DTM finds them while it is created.
  install(CODE "
    set(_folder \"\${CMAKE_INSTALL_PREFIX}/${ZELK_DTM_INSTALL_DIR}\")
    if(DEFINED ENV{DESTDIR} AND NOT \"\$ENV{DESTDIR}\" STREQUAL \"\")
      message(STATUS \"Staged installation: registration left to the target system\")
    else()
      execute_process(COMMAND \"\${_folder}/zelk-regsvr\"
          \"\${_folder}/$<TARGET_FILE_NAME:zelk_commeventsproxy>\"
          \"\${_folder}/$<TARGET_FILE_NAME:CORVANTSatellite_01>\"
          \"\${_folder}/$<TARGET_FILE_NAME:ZELK_HART_PELTO>\"
        RESULT_VARIABLE _result)
      if(NOT _result EQUAL 0)
        message(FATAL_ERROR \"Registration of the installed libraries failed\")
      endif()
    endif()")
endif()

# The test frame installs the DTM with this rule for its main job ("cmake --install" of the build
# tree into its folder), so it needs every installed target built.
target_compile_definitions(testframe PRIVATE ZELK_DTM_INSTALL_DIR="${ZELK_DTM_INSTALL_DIR}"
  ZELK_CMAKE_COMMAND="${CMAKE_COMMAND}" ZELK_BUILD_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(testframe ${_zelk_installed} zelk-regsvr)
