# libdeflate (Debian's libdeflate-dev) as the target libdeflate::libdeflate,
# linked statically: no program, the setup program carried in every installer
# least of all, gains a shared library to depend on.
if(NOT TARGET libdeflate::libdeflate)
  find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
  find_library(LIBDEFLATE_STATIC_LIBRARY NAMES libdeflate.a REQUIRED)
  add_library(libdeflate::libdeflate STATIC IMPORTED)
  set_target_properties(libdeflate::libdeflate PROPERTIES
    IMPORTED_LOCATION ${LIBDEFLATE_STATIC_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${LIBDEFLATE_INCLUDE_DIR})
endif()
