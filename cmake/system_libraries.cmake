# The outside libraries the toolkit calls (libtiff with what it needs,
# libjpeg, giflib, GLU), as shared objects or from the static archives of
# the same Debian -dev packages.
#
# Start-up: each shared object a run loads costs it mappings, relocations
# and page faults; libtiff alone brings seven more (webp, zstd, lzma, Lerc,
# jbig, deflate, z) and GLU two (OpenGL, GLdispatch), and they were over
# half the 18 a run of vx loaded. Linked from the archives, a program takes
# only the members it calls, and `vx -h` runs in about two thirds of the
# time. The price: a security update of one of these libraries reaches vx
# only when it is built again. The sanitizer build links them so too: the
# command-line tests start its vx thousands of times, and each shared
# object's data is also scanned by the leak check at every exit. The fuzz
# builds keep the shared objects.
if(VX_FUZZ OR VX_FUZZ_COVERAGE)
  set(_vx_static_default OFF)
else()
  set(_vx_static_default ON)
endif()
option(VX_STATIC_SYSTEM_LIBS "Link libtiff, libjpeg, giflib and GLU from their static archives" ${_vx_static_default})

function(_vx_shared_system_library name shared)
  target_link_libraries(${name} INTERFACE ${shared})
  set_property(GLOBAL APPEND PROPERTY VX_SHARED_SYSTEM_LIBRARIES ${name})
endfunction()

# vx_system_library(<name> SHARED <imported target> [PKG <pkg-config module>]
#                   [ARCHIVES <library name>...])
# Makes the interface target <name>: the shared imported target, or (with
# VX_STATIC_SYSTEM_LIBS) the include folders of that target with the
# archives of the pkg-config module's static libraries (or of ARCHIVES).
# System libraries (libm, pthread) stay shared. When an archive is
# missing, the shared target is used, with a message.
function(vx_system_library name)
  cmake_parse_arguments(A "" "SHARED;PKG" "ARCHIVES" ${ARGN})
  add_library(${name} INTERFACE)
  if(NOT VX_STATIC_SYSTEM_LIBS)
    _vx_shared_system_library(${name} ${A_SHARED})
    return()
  endif()
  set(names ${A_ARCHIVES})
  if(A_PKG)
    pkg_check_modules(_vx_pc_${name} QUIET ${A_PKG})
    set(names ${_vx_pc_${name}_STATIC_LIBRARIES})
  endif()
  if(NOT names)
    message(STATUS "No static libraries known for ${name}: it links the shared ones")
    _vx_shared_system_library(${name} ${A_SHARED})
    return()
  endif()
  set(archives "")
  set(system "")
  foreach(lib IN LISTS names)
    if(lib MATCHES "^(m|pthread|dl|rt|c)$")
      list(APPEND system ${lib})
      continue()
    endif()
    find_library(VX_ARCHIVE_${lib} NAMES lib${lib}.a)
    if(NOT VX_ARCHIVE_${lib})
      message(STATUS "No static lib${lib}.a: ${name} links the shared ones")
      _vx_shared_system_library(${name} ${A_SHARED})
      return()
    endif()
    list(APPEND archives ${VX_ARCHIVE_${lib}})
  endforeach()
  list(REMOVE_DUPLICATES system)
  if(system MATCHES "pthread")
    list(REMOVE_ITEM system pthread)
    find_package(Threads REQUIRED)
    list(APPEND system Threads::Threads)
  endif()
  get_target_property(includes ${A_SHARED} INTERFACE_INCLUDE_DIRECTORIES)
  if(includes)
    target_include_directories(${name} SYSTEM INTERFACE ${includes})
  endif()
  target_link_libraries(${name} INTERFACE ${archives} ${system})
endfunction()
