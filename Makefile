# The two commands of the README:
#   make run   sets everything up, builds, and runs the program's main job
#   make test  sets everything up, builds with warnings as errors, runs every test,
#              then every fuzz target for 10 seconds (scripts/fuzz.sh)
# and for installing:
#   make package                 builds the Debian package kelopub_VERSION_ARCH.deb in the build folder
#   make install PREFIX=/usr/local  installs the program, menu entry, icons, file types and man page
#   make uninstall PREFIX=...    removes what make install installed
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: setup configure build run test package install uninstall clean

setup:
	./scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELO_WERROR=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./scripts/demo.sh $(BUILD) out
	@# Where a display is available, the demo project opens in the desktop program
	@# (with the demo's own home folder, so your settings stay as they are).
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "== The demo project in the desktop program"; \
	  HOME="$(CURDIR)/out/home" XDG_DATA_HOME="$(CURDIR)/out/home/.local/share" \
	    XDG_CONFIG_HOME="$(CURDIR)/out/home/.config" $(BUILD)/app/kelopub "$(CURDIR)/out/Nature.prskelo"; \
	fi

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
	./scripts/fuzz.sh --seconds 10

package: build
	cd $(BUILD) && cpack -G DEB

# DESTDIR, when given, is put before PREFIX (staged installs). The desktop's
# caches of file types and menu entries are refreshed for a direct install.
# The list of installed files is kept apart from CMake's manifest, which
# `make package` overwrites.
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX) --strip
	cp $(BUILD)/install_manifest.txt $(BUILD)/installed_files.txt
	@if [ -z "$(DESTDIR)" ]; then ./scripts/refresh_desktop.sh $(PREFIX); fi

uninstall:
	./scripts/uninstall.sh $(BUILD)/installed_files.txt $(PREFIX) $(DESTDIR)

clean:
	rm -rf $(BUILD)
