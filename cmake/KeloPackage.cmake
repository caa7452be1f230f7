# The Debian package of the program, made by CPack from the install rules
# (dist/CMakeLists.txt): `make package` or `cpack` in the build folder.
#
# The package's dependencies come from the shared libraries the program is
# linked with (dpkg-shlibdeps), never from a list kept by hand. Ownership and
# permissions are set by CPack (root, 0755 folders and programs, 0644 data).

set(KELO_PACKAGE_MAINTAINER "Kelo Calendar Publisher maintainers <kelopub@norvane.example>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelopub)
set(CPACK_PACKAGE_VENDOR Norvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KELO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop calendar publisher for personal photos")
# The long description; CPack puts the summary above it as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kelo Calendar Publisher collects photos into a calendar project with a title,
the author's information, a logo and a licence text, previews each picture as
a desktop with its month calendar, and builds a self-installing calendar
installer (Basic, Plus or Premium) that installs the desktop calendar with
those pictures on another computer.
.
Everything also runs from the command line (kelopub new, add, set, build).")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
