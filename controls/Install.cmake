# The installation of the control libraries, after the DTM's (dtmcore/Install.cmake): the five
# libraries with their resource files and the toolbox picture, and the outside components they host
# (the browser reads its pages below its own folder, the DTM's), in the DTM's folder; then their
# registration.
set(_zelk_control_components zelk_webbrowser isAnalogLibrary isDigitalLibrary iPlotLibrary zelk_flexgrid)
foreach(_t ${ZELK_CONTROL_LIBRARIES} ${_zelk_control_components})
  set_target_properties(${_t} PROPERTIES INSTALL_RPATH "$ORIGIN")
endforeach()
install(TARGETS ${ZELK_CONTROL_LIBRARIES} ${_zelk_control_components} LIBRARY DESTINATION ${ZELK_DTM_INSTALL_DIR})
set(_zelk_registered "")
foreach(_t ${_zelk_control_components} ${ZELK_CONTROL_LIBRARIES})
  string(APPEND _zelk_registered " \"\${_folder}/$<TARGET_FILE_NAME:${_t}>\"")
endforeach()
# Each library's resource file as its build joined it, and the pictures the files name.
foreach(_t ${ZELK_CONTROL_LIBRARIES})
  install(FILES $<TARGET_FILE_DIR:${_t}>/$<TARGET_FILE_PREFIX:${_t}>$<TARGET_FILE_BASE_NAME:${_t}>.rc
    DESTINATION ${ZELK_DTM_INSTALL_DIR})
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/controls/res ${PROJECT_SOURCE_DIR}/uiviews/res DESTINATION ${ZELK_DTM_INSTALL_DIR})
if(ZELK_INSTALL_REGISTER)
  install(CODE "
    set(_folder \"\${CMAKE_INSTALL_PREFIX}/${ZELK_DTM_INSTALL_DIR}\")
    if(NOT DEFINED ENV{DESTDIR} OR \"\$ENV{DESTDIR}\" STREQUAL \"\")
      execute_process(COMMAND \"\${_folder}/zelk-regsvr\" ${_zelk_registered} RESULT_VARIABLE _result)
      if(NOT _result EQUAL 0)
        message(FATAL_ERROR \"Registration of the installed control libraries failed\")
      endif()
    endif()")
endif()
# The test frame's installation with the install rule needs them built (not the fuzz programs, which
# install nothing and build only what they fuzz).
if(NOT ZELK_FUZZ)
  add_dependencies(testframe ${ZELK_CONTROL_LIBRARIES} ${_zelk_control_components})
endif()
