# Link choices that make a program start faster. Most of the time of a
# short run of vx is the kernel's: mapping shared objects, applying
# relocations and the page faults of both (each fault is dear on a virtual
# machine).
#
# vx_fast_start(<target>), for optimised builds (not the sanitizer and
# fuzz builds):
#  - When every outside library is linked from its archive
#    (cmake/system_libraries.cmake), no shared object the program loads
#    uses the C++ runtime (GLU and Lerc are C++), and the program takes
#    libstdc++ and libgcc from their archives too: two fewer shared objects
#    and thousands fewer symbol lookups. With a shared one left it keeps
#    the shared runtime: two copies in one process would not do.
#  - Its relative relocations are packed (DT_RELR, glibc 2.36 on) when the
#    linker and the C library can: the table the loader reads shrinks from
#    hundreds of kilobytes to a few. lld before 15 cannot pack them in a
#    form glibc takes, so the program is then linked with GNU ld, which can
#    (2.38 on). Packing is checked by building and running a program.
include(CheckCXXSourceRuns)

function(_vx_check_packed_relocations)
  if(DEFINED VX_PACKED_RELOCATIONS)
    return()
  endif()
  set(found "")
  # The build's own linker (VX_LINKER, from the top CMakeLists) first.
  foreach(linker "${VX_LINKER}" -fuse-ld=bfd)
    set(CMAKE_REQUIRED_LINK_OPTIONS ${linker} -Wl,-z,pack-relative-relocs -pie)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    set(CMAKE_REQUIRED_QUIET ON)
    unset(_vx_relr_runs CACHE)
    # The pointer in writable data needs a relative relocation; the program
    # looks for DT_RELR (36) in its own dynamic section, as a linker may
    # take the option and pack nothing (lld 14 only warns).
    check_cxx_source_runs("
      #include <elf.h>
      #include <link.h>
      static const char* text = \"x\";
      const char** volatile where = &text;
      extern ElfW(Dyn) _DYNAMIC[];
      int main() {
        if ((*where)[0] != 'x') return 1;
        for (const ElfW(Dyn)* d = _DYNAMIC; d->d_tag != DT_NULL; ++d)
          if (d->d_tag == 36) return 0;
        return 1;
      }" _vx_relr_runs)
    if(_vx_relr_runs)
      set(found ${linker} -Wl,-z,pack-relative-relocs)
      break()
    endif()
  endforeach()
  unset(_vx_relr_runs CACHE)
  set(VX_PACKED_RELOCATIONS "${found}" CACHE INTERNAL "Link options that pack relative relocations")
endfunction()

function(vx_fast_start target)
  if(VX_SANITIZE OR VX_FUZZ OR VX_FUZZ_COVERAGE)
    return()
  endif()
  get_property(shared GLOBAL PROPERTY VX_SHARED_SYSTEM_LIBRARIES)
  if(VX_STATIC_SYSTEM_LIBS AND NOT shared)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  _vx_check_packed_relocations()
  if(VX_PACKED_RELOCATIONS)
    target_link_options(${target} PRIVATE ${VX_PACKED_RELOCATIONS})
  endif()
endfunction()

# The sanitizer build gives every global a descriptor of pointers: vx, and
# each test program that links the whole toolkit, carry a million relative
# relocations, and applying them is a third of a short run of vx (the
# command-line tests run it again and again). Its programs are linked at a
# fixed address instead of as position-independent executables, which
# leaves none.
if(VX_SANITIZE)
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
