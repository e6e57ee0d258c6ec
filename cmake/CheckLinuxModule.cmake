cmake_minimum_required(VERSION 3.25)
# Checks a built Linux module: its dynamic symbol table defines exactly the entry points
# named in EXPORTS (a comma-separated list), and it needs no library beyond those every
# Linux desktop has (the C++ runtime is linked in statically). With BUNDLE, the module's
# bundle folder holds nothing but the module and its module info: the images are inside
# the module.
execute_process(COMMAND nm -D --defined-only ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REPLACE "," ";" expected "${EXPORTS}")
string(REGEX MATCHALL "[^\n]+" lines "${dump}")
set(defined)
foreach(line ${lines})
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] +" "" name "${line}")
  list(APPEND defined ${name})
endforeach()
list(SORT defined)
list(SORT expected)
if(NOT defined STREQUAL expected)
  message(FATAL_ERROR "${MODULE} defines the dynamic symbols [${defined}], not [${expected}]")
endif()

# The libraries a desktop has: the C library and its loader, the maths library, libpng
# and zlib; the text layer's FreeType and fontconfig (with the expat and brotli libraries
# they load themselves); the window layer adds xcb with its shared-memory and shape
# extensions (and what libxcb itself needs: libXau, libXdmcp and its libbsd and libmd), and
# the keyboard's libxkbcommon with its X11 part and xcb's XKB extension.
set(allowed "^(linux-vdso|libc|libm|libpng16|libz|ld-linux-x86-64|libxcb|libxcb-shm|libxcb-shape|libxcb-xkb|libxkbcommon|libxkbcommon-x11|libXau|libXdmcp|libbsd|libmd|libfreetype|libfontconfig|libexpat|libbrotlidec|libbrotlicommon)\\.so")
execute_process(COMMAND ldd ${MODULE} OUTPUT_VARIABLE needed RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${needed}")
foreach(line ${lines})
  string(STRIP "${line}" line)
  string(REGEX REPLACE "^(/[^ ]*/)?([^ /]+).*" "\\2" library "${line}")
  if(NOT library MATCHES "${allowed}")
    message(FATAL_ERROR "${MODULE} needs a library a desktop may not have: ${line}")
  endif()
endforeach()
if(BUNDLE)
  file(GLOB_RECURSE files RELATIVE ${BUNDLE} ${BUNDLE}/*)
  file(RELATIVE_PATH module ${BUNDLE} ${MODULE})
  set(expected_files Contents/Resources/moduleinfo.json ${module})
  list(SORT files)
  list(SORT expected_files)
  if(NOT files STREQUAL expected_files)
    message(FATAL_ERROR "${BUNDLE} holds [${files}], not [${expected_files}]")
  endif()
endif()
message(STATUS "${MODULE}: exports and libraries as expected")
