# The tray agent's tests; their helper program lies beside them in C:\qv.
set(QV_TRAY_HELPER_DIR ${QV_TEST_DIR}/trayhelper)
add_executable(TrayHelper WIN32 TrayHelper.cpp)
target_link_libraries(TrayHelper PRIVATE store)
set_target_properties(TrayHelper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QV_TRAY_HELPER_DIR})
qv_add_test(tray_tests TrayIconTest.cpp TrayMenuTest.cpp TrayStartupTest.cpp TrayTestSupport.cpp
            ProcessSupport.cpp PolicyTestSupport.cpp LIBS tray RC ${PROJECT_SOURCE_DIR}/tray/QVTray.rc
            BINDIRS ${QV_TRAY_HELPER_DIR} POINTER)
target_include_directories(tray_tests PRIVATE ${PROJECT_SOURCE_DIR}/tray)
add_dependencies(tray_tests TrayHelper)
# The logon check once more under a name with a letter beyond a-z.
qv_add_case(TrayStartup.ANameBeyondAToZ tray_tests
            TrayStartupTest.ANameThatTheRegistryTakesForAListedOneIsThatUser "USER=set:Zoëy" ${QV_TRAY_HELPER_DIR})
qv_add_test(tray_e2e_tests TrayE2ETest.cpp TrayClicksE2ETest.cpp TraySupport.cpp ProcessSupport.cpp PolicyTestSupport.cpp LIBS store
            BINDIRS ${QV_TRAY_HELPER_DIR} USER Quinn POINTER)
add_dependencies(tray_e2e_tests QVTray TrayHelper)
# The same case once more with no logon name at all.
qv_add_case(TrayE2E.RunWithoutALogonName tray_e2e_tests Runs/TrayE2ETable.ARunOfTheAgent/EmptyName "USER=set:"
            ${QV_TRAY_HELPER_DIR})

# The start-up benchmark (scripts/bench-tray.sh), not a test.
add_executable(qvtraybench TrayBench.cpp TraySupport.cpp ProcessSupport.cpp)
target_link_libraries(qvtraybench PRIVATE store)
set_target_properties(qvtraybench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QV_TEST_DIR})
add_dependencies(qvtraybench QVTray EmptyWindow)
# An unlisted logon while a program refuses to end: the forced end takes the
# whole prefix, so this is watched from outside, by a script (under the
# host's Wine only: the script starts the case with scripts/wine-emu.sh).
if(NOT QV_WIN95)
  add_test(NAME TrayE2E.AnUnlistedUserIsForcedOffWhenAProgramRefusesToEnd
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tray-refused-logoff-test.sh
                   ${PROJECT_SOURCE_DIR}/scripts/wine-emu.sh ${QV_TRAY_HELPER_DIR}/TrayHelper.exe)
  set_tests_properties(TrayE2E.AnUnlistedUserIsForcedOffWhenAProgramRefusesToEnd PROPERTIES
    ENVIRONMENT "QV_BIN_DIR=${QV_BIN_DIR}:${QV_TRAY_HELPER_DIR}" TIMEOUT 300)
endif()
