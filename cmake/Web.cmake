# The browser build (emcmake). Header-only libraries are reached through a staging folder of links:
# adding /usr/include itself would bring glibc's headers into wasm. Bullet comes from the wasm build
# tools/web keeps in build/web-deps. The modules' own find_package and pkg_check_modules calls are
# answered from here, so their CMakeLists stay as on the desktop.
set(TIMBERHOLD_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps" CACHE PATH "Bullet's wasm build (tools/web makes it)")
set(_bullet "${TIMBERHOLD_WEB_DEPS}/bullet/install")
if(NOT EXISTS "${_bullet}/lib/libBulletDynamics.a")
  message(FATAL_ERROR "Bullet for wasm is missing in ${_bullet}: run tools/web --build-only once")
endif()

set(_stage "${CMAKE_BINARY_DIR}/stage")
file(MAKE_DIRECTORY "${_stage}/include" "${_stage}/pkgconfig" "${_stage}/cmake")
foreach(dir glm nlohmann fmt CLI stb)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run tools/setup")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${_stage}/include/${dir}" SYMBOLIC)
endforeach()

# Config files for find_package, each one header-only target.
function(_timberhold_header_package package target)
  cmake_parse_arguments(P "" "" "DEFINES;INCLUDES" ${ARGN})
  if(NOT P_INCLUDES)
    set(P_INCLUDES "${_stage}/include")
  endif()
  file(WRITE "${_stage}/cmake/${package}Config.cmake"
    "if(NOT TARGET ${target})\n"
    "  add_library(${target} INTERFACE IMPORTED GLOBAL)\n"
    "  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${P_INCLUDES}\"\n"
    "    INTERFACE_COMPILE_DEFINITIONS \"${P_DEFINES}\")\n"
    "endif()\n")
  file(WRITE "${_stage}/cmake/${package}ConfigVersion.cmake"
    "set(PACKAGE_VERSION 99)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
  set(${package}_DIR "${_stage}/cmake" CACHE PATH "" FORCE)
endfunction()
_timberhold_header_package(glm glm::glm)
_timberhold_header_package(nlohmann_json nlohmann_json::nlohmann_json)
_timberhold_header_package(fmt fmt::fmt DEFINES FMT_HEADER_ONLY=1)
_timberhold_header_package(CLI11 CLI11::CLI11)
# The emscripten toolchain only looks for packages inside its sysroot.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)

set(TIMBERHOLD_WEB_STB_INCLUDE "${_stage}/include/stb")

# pkg-config files for what the modules ask pkg-config for.
file(WRITE "${_stage}/pkgconfig/stb.pc" "Name: stb\nDescription: stb\nVersion: 1\nCflags: -I${_stage}/include/stb\n")
file(WRITE "${_stage}/pkgconfig/bullet.pc"
  "Name: bullet\nDescription: Bullet for wasm\nVersion: 3\nCflags: -I${_bullet}/include/bullet\n"
  "Libs: -L${_bullet}/lib -lBulletDynamics -lBulletCollision -lLinearMath\n")
# EGL and GLES come with emscripten's own libraries.
foreach(pc egl glesv2)
  file(WRITE "${_stage}/pkgconfig/${pc}.pc" "Name: ${pc}\nDescription: emscripten\nVersion: 1\n")
endforeach()
set(ENV{PKG_CONFIG_LIBDIR} "${_stage}/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# OpenAL plays through Web Audio.
set(OPENAL_INCLUDE_DIR "${EMSCRIPTEN_SYSROOT}/include/AL" CACHE PATH "" FORCE)
set(OPENAL_LIBRARY "-lopenal" CACHE STRING "" FORCE)

# GoogleTest from Debian's source package, built for wasm.
if(TIMBERHOLD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
endif()

# Programs that run under node (the host's command line and the tests) see the host's files and
# environment as on the desktop.
set(TIMBERHOLD_NODE_LINK -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -lopenal
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/src/app/web/node_env.js")

# This CMake does not know the whole-archive link feature for emscripten.
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# Catching exceptions is part of how bad files are reported; emscripten's default aborts at a throw.
target_compile_options(timberhold_options INTERFACE -fexceptions
  # The browser's libc++ has coroutines only in <experimental/coroutine>, which clang 14 warns about
  # at every coroutine; EM_ASM's $0 arguments are not identifiers to warn about either.
  -Wno-deprecated-experimental-coroutine -Wno-dollar-in-identifier-extension)
target_link_options(timberhold_options INTERFACE -fexceptions -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=1048576
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
