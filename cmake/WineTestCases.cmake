# kv_wine_test_cases(TARGET name NAME prefix [LAUNCHER command...] [LOCKS lock...]
#                    [PROPERTIES name value...]):
# each case of a GoogleTest program run under Wine becomes a ctest test of its own
# (prefix.Suite.Case), so that ctest reports a skipped case (GTEST_SKIP) as skipped,
# not the program as passed. ctest lists the cases when it starts (the list is kept
# beside the program and made again when the program is newer). The cases of one
# program run one after another, as they do in one run of it.
set(KV_WINE_TEST_CASES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/wine_test_cases.cmake)

function(kv_wine_test_cases)
  cmake_parse_arguments(arg "" "TARGET;NAME" "LAUNCHER;LOCKS;PROPERTIES" ${ARGN})
  set(launcher ${arg_LAUNCHER})
  if(NOT launcher)
    set(launcher ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${arg_NAME})
  file(GENERATE OUTPUT ${base}_cases.cmake CONTENT
"set(kv_program [==[$<TARGET_FILE:${arg_TARGET}>]==])
set(kv_launcher [==[${launcher}]==])
set(kv_name [==[${arg_NAME}]==])
set(kv_locks [==[${arg_LOCKS}]==])
set(kv_properties [==[${arg_PROPERTIES}]==])
set(kv_list [==[${base}_case_list.cmake]==])
include([==[${KV_WINE_TEST_CASES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_cases.cmake)
endfunction()
