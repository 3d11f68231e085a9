# Cross-compiling the tests for 32-bit x86 Windows: as the shipped programs
# (mingw-w64-i686.cmake), but with the posix-thread compilers (GoogleTest
# needs std::thread, which the win32 thread model lacks). The programs they
# start are the shipped ones of the win32-thread build (build/win95/bin); the
# tests run under the emulated 32-bit Wine of scripts/run32-setup.sh.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-i686.cmake)
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine32-emu.sh)
