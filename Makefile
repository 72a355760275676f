# The two commands a newcomer runs: `make run` and `make test`. Each first installs the
# Debian packages it needs that are missing (.ci/install-packages and its lists).
JOBS ?= $(shell nproc)
# Where the Release build of run, install and deb lives.
BUILD ?= build
PREFIX ?= /usr/local
PACKAGES ?= bash .ci/install-packages
# Configured once: later builds let CMake decide when to configure again, so that
# `sudo make install` after `make` writes nothing into the build as root.
CONFIGURE = test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

.PHONY: run test build install deb disk bench packages clean

run: build
	cd disk && ./play.sh

build:
	@$(PACKAGES) .ci/packages-build
	@$(CONFIGURE)
	cmake --build $(BUILD) -j$(JOBS) --target vrshell

test: packages
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DVRSHELL_SANITIZE=ON -DVRSHELL_TESTS=ON
	cmake --build build/test -j$(JOBS)
	cd build/test && ctest --output-on-failure -j$(JOBS)

# Installs into $(DESTDIR)$(PREFIX): bin/vrshell, the manual, the sample disk.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Makes $(BUILD)/vrshell_<version>_<arch>.deb.
deb:
	@$(PACKAGES) .ci/packages-build .ci/packages-deb
	@$(CONFIGURE)
	cmake --build $(BUILD) -j$(JOBS) --target package

# A disk to ship: the launcher built with the description DISK, and the start script
# and the items' texts from beside it, put into the folder DEST.
disk:
	@if [ -z "$(DISK)" ] || [ -z "$(DEST)" ]; then \
		echo "usage: make disk DISK=path/to/description DEST=folder" >&2; exit 2; fi
	@$(PACKAGES) .ci/packages-build
	cmake -S . -B build/disk -DCMAKE_BUILD_TYPE=Release -DVRSHELL_DISK="$(abspath $(DISK))"
	cmake --build build/disk -j$(JOBS) --target vrshell
	build/disk/disk_description assemble "$(abspath $(DISK))" build/disk/vrshell "$(DEST)"

bench: build
	bench/run

# Everything the build, the package and the tests need.
packages:
	@$(PACKAGES)

clean:
	rm -rf build
