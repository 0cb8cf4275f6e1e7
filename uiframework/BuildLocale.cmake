# cmake -DLOCALEDEF=<program> -DLOCALE=<name, e.g. tr_TR> -DOUTPUT=<folder> -P BuildLocale.cmake: writes
# the UTF-8 locale into the folder. localedef answers 1 for warnings about a locale it wrote all the
# same, so only a missing result fails.
execute_process(COMMAND ${LOCALEDEF} -i ${LOCALE} -f UTF-8 ${OUTPUT} RESULT_VARIABLE _result OUTPUT_QUIET)
if(NOT EXISTS ${OUTPUT}/LC_CTYPE)
  message(FATAL_ERROR "localedef could not build ${LOCALE}.UTF-8 (${_result})")
endif()
