# Flags and helper functions shared by every target of the project.

# Results must not depend on whether the compiler fuses multiply-adds.
add_compile_options(-ffp-contract=off)

# A build with the benchmarks times what the modules ship: every library at their
# optimisation level (the Release build's -O3) rather than the configuration's own.
if(QX_BENCH AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(-O3)
endif()

# Our own code's warnings, every one an error, with every compiler that builds it (g++
# natively, both mingw-w64 g++ and clang for the fuzz targets); qx_code sets them on every
# target built from our sources. The SDK's and googletest's headers come in as system
# headers, so their warnings stay theirs.
set(QX_WARNINGS -Wall -Wextra -Wshadow -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # The formulas written once for two and four lanes pass four-lane vectors through inline
  # templates; GCC notes that such a function's calling convention would differ without
  # AVX, for calls that never happen (the templates are always inlined into AVX2 code).
  add_compile_options(-Wno-psabi)
endif()

if(WIN32)
  set(QX_WINDOWS ON)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  # The static C/C++ runtime: the modules import nothing but system DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # GCC keeps AVX values it spills in stack slots it takes to be 32-byte aligned, which
  # Windows does not guarantee; the unaligned moves cost the same and never fault.
  add_compile_options(-Wa,-muse-unaligned-vector-move)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    add_compile_options(-msse2 -mfpmath=sse)
    add_link_options(-Wl,--kill-at)
  endif()
else()
  set(QX_WINDOWS OFF)
endif()

if(QX_LINUX_MODULES)
  # The Linux modules show a host nothing but their entry points (each module's linker
  # version script lists them), and carry the C++ runtime inside, so that they load on a
  # desktop whatever its compiler's runtime.
  add_compile_options(-fvisibility=hidden -fvisibility-inlines-hidden)
  # The sanitizer builds of the window layer's tests link the runtime as the sanitizers
  # expect it: shared.
  if(NOT QX_SANITIZE AND NOT QX_TSAN)
    add_link_options(-static-libstdc++ -static-libgcc)
  endif()
endif()

if(QX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QX_FUZZ)
  # libFuzzer coverage in every library; the fuzz targets link the fuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# qx_code(target): what every target built from our own sources has: our warnings, and the
# tree's root on its include path (every include is written from the root).
function(qx_code target)
  target_compile_options(${target} PRIVATE ${QX_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Every project library is recorded so that the benchmarks and the fuzz targets can link
# all of them.
set_property(GLOBAL PROPERTY QX_LIBRARIES "")

# qx_library(name SOURCES ... [DEPS ...]): a static library of our own code that links its
# DEPS publicly, recorded in QX_LIBRARIES.
function(qx_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  qx_code(${name})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  set_property(GLOBAL APPEND PROPERTY QX_LIBRARIES ${name})
endfunction()

# libpng (read side) and zlib: Debian's packages natively; for mingw, the static libpng
# that tools/build-libpng-mingw.sh builds, and Debian's static zlib for mingw; for the
# fuzz build, the instrumented libpng of tools/build-libpng-fuzz.sh.
set(QX_DEPS_DIR ${PROJECT_SOURCE_DIR}/build/deps CACHE PATH "Where tools/build-libpng-mingw.sh installs libpng")
# The VST 3 SDK as tools/fetch-vst3sdk.sh unpacks it (a plain variable, so no path an
# older build folder kept in its cache can stand in for it).
set(QX_VST3_SDK ${QX_DEPS_DIR}/vst3sdk)
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(qx_triple x86_64-w64-mingw32)
  else()
    set(qx_triple i686-w64-mingw32)
  endif()
  set(qx_png_lib ${QX_DEPS_DIR}/${qx_triple}/lib/libpng.a)
  if(NOT EXISTS ${qx_png_lib})
    message(FATAL_ERROR "libpng for ${qx_triple} is missing from ${qx_png_lib}: run tools/build-libpng-mingw.sh")
  endif()
  add_library(qx_png STATIC IMPORTED GLOBAL)
  set_target_properties(qx_png PROPERTIES
    IMPORTED_LOCATION ${qx_png_lib}
    INTERFACE_INCLUDE_DIRECTORIES ${QX_DEPS_DIR}/${qx_triple}/include
    INTERFACE_LINK_LIBRARIES /usr/${qx_triple}/lib/libz.a)
elseif(QX_FUZZ)
  # The fuzz build decodes with the same libpng source, built with the fuzzer's
  # instrumentation by tools/build-libpng-fuzz.sh, so that the fuzzer sees inside it.
  set(qx_png_lib ${QX_DEPS_DIR}/fuzz-clang/lib/libpng.a)
  if(NOT EXISTS ${qx_png_lib})
    message(FATAL_ERROR "libpng for fuzzing is missing: run tools/build-libpng-fuzz.sh")
  endif()
  find_package(ZLIB REQUIRED)
  add_library(qx_png STATIC IMPORTED GLOBAL)
  set_target_properties(qx_png PROPERTIES
    IMPORTED_LOCATION ${qx_png_lib}
    INTERFACE_INCLUDE_DIRECTORIES ${QX_DEPS_DIR}/fuzz-clang/include
    INTERFACE_LINK_LIBRARIES "ZLIB::ZLIB;m")
else()
  find_package(PNG REQUIRED)
  add_library(qx_png INTERFACE)
  target_link_libraries(qx_png INTERFACE PNG::PNG)
endif()

# qx_linux_module(target exports.map): a Linux plug-in module exports only the symbols its
# version script lists, and leaves no symbol unresolved until a host loads it.
function(qx_linux_module target map)
  target_link_options(${target} PRIVATE -Wl,--version-script=${map} -Wl,--exclude-libs,ALL -Wl,-z,defs)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()
