# The Debian package: "cpack -G DEB" in a configured build folder makes
# vix2_VERSION_ARCH.deb from what "cmake --install" puts under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vix2)
# The version the executable's resources carry (app/Vix2.rdef: "1.0d1"),
# written so that a development release sorts before the final one.
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}~d1")
set(CPACK_PACKAGE_VENDOR Marrowdale)
set(VIX2_PACKAGE_MAINTAINER "Marrowdale <vix2@marrowdale.invalid>"
	CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VIX2_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live-video viewer on a simulated BeOS screen")
set(CPACK_PACKAGE_DESCRIPTION "Vix2 shows live video from a camera, a capture card or TV tuner (V4L2), a
video file or a network stream in a window. It is written against the BeOS
programming interfaces and runs through a stand-in for them: a simulated
BeOS screen with its window server, direct screen access and media server,
into whose frame buffer the video producer paints every frame.

vix2-script drives a running Vix2 from a terminal.")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link, as dpkg-shlibdeps finds them; and the
# fonts, which fontconfig finds at run time rather than the linker.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
include(CPack)
