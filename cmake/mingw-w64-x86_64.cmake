# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 toolchain (the -posix compilers, whose
# std::thread and std::mutex the code relies on). Used by scripts/build-windows:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Optional: QUORVELL_WINDOWS_DEPS = prefix holding the static libpng and libjpeg built with this
# toolchain; it is searched before the MinGW root.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
set(CMAKE_AR ${mingw_triplet}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${mingw_triplet}-gcc-ranlib-posix CACHE FILEPATH "")

# Host tools (juceaide, which writes the embedded resources) are found on the host; libraries and
# headers only in the target roots.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
if(QUORVELL_WINDOWS_DEPS)
    list(PREPEND CMAKE_FIND_ROOT_PATH ${QUORVELL_WINDOWS_DEPS})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVELL_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Static archives only, so that no DLL of zlib, libpng or libjpeg is needed beside the .exe.
# (CMake's Windows-GNU platform file resets CMAKE_FIND_LIBRARY_SUFFIXES to prefer import libraries
# after this file is read, so zlib is asked for its static archive by name; the prefix of libpng
# and libjpeg holds static archives only.)
set(ZLIB_USE_STATIC_LIBS ON)

# Every .exe carries the compiler runtime (libstdc++, libgcc, winpthread) inside it and runs alone
# on a Windows machine: without -static it needs libwinpthread-1.dll and does not start.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Large translation units (JUCE's GUI module, big test files) exceed COFF's section limit.
set(CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj")

# Test executables run under Wine (gtest_discover_tests and CTest use this). Their tests are
# listed when CTest runs, not while building, so that the build needs no running Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(QUORVELL_WINE NAMES wine wine64 wine-stable)
    if(QUORVELL_WINE)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVELL_WINE})
    endif()
endif()
