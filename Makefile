# The two commands a newcomer runs: `make run` and `make test`; plain `make` only builds
# build/vrshell. Each first installs the Debian packages it needs that are missing
# (.ci/install-packages and its lists).
JOBS ?= $(shell nproc)
# Where the Release build of run, install and deb lives, and the source release of dist.
BUILD ?= build
PREFIX ?= /usr/local
PACKAGES ?= bash .ci/install-packages
# Configured once: later builds let CMake decide when to configure again, so that
# `sudo make install` after `make` writes nothing into the build as root.
CONFIGURE = test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
# The builds' progress without make's "Entering directory" lines.
MAKEFLAGS += --no-print-directory
# The version the source release is named after, as CMakeLists.txt reads it.
DIST_VERSION = $(shell sed -n 's/^version:[ \t]*\([0-9.]*\).*/\1/p' disk/disk.txt)

.PHONY: run test build windows web install deb disk dist bench packages clean

build:
	@$(PACKAGES) .ci/packages-build
	@$(CONFIGURE)
	cmake --build $(BUILD) -j$(JOBS) --target vrshell

run: build
	cd disk && ./play.sh

# vrshell.exe for Windows, cross-built with mingw-w64 into $(WINDOWS_BUILD).
WINDOWS_BUILD ?= build/windows
windows:
	@$(PACKAGES) .ci/packages-build .ci/packages-windows
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WINDOWS_BUILD) -j$(JOBS) --target vrshell

# The shell in a web page, built with emscripten into $(WEB_BUILD): vrshell.js,
# vrshell.wasm, the sample index.html and the sample disk's texts, a folder to serve as
# it is. With DISK, the page of that description, built in $(BUILD)/web-disk; with
# DEST, the page's files are put into the folder DEST.
WEB_BUILD ?= $(BUILD)/web
WEB_DISK_BUILD = $(if $(DISK),$(BUILD)/web-disk,$(WEB_BUILD))
web:
	@if [ -n $(call shell_word,$(DISK)) ] && [ -z $(call shell_word,$(DEST)) ]; then \
		echo "usage: make web [DISK=path/to/description DEST=folder]" >&2; exit 2; fi
	@$(PACKAGES) .ci/packages-build .ci/packages-web
	$(if $(DISK),@$(MAKE) -s --no-print-directory $(DISK_TOOL))
	$(if $(DISK),@$(DISK_TOOL) check $(call shell_word,$(call caller_path,$(DISK))))
	cmake -S . -B $(WEB_DISK_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake -DCMAKE_BUILD_TYPE=Release \
		$(if $(DISK),-DVRSHELL_DISK=$(call shell_word,$(call caller_path,$(DISK)))) \
		-DVRSHELL_WEB_DEST=$(if $(DEST),$(call shell_word,$(call caller_path,$(DEST))))
	cmake --build $(WEB_DISK_BUILD) -j$(JOBS) --target $(if $(DEST),web_disk,vrshell)

# Every test: the Linux build's, then the Windows build's under wine; the Linux
# tests also run the Windows build's vrshell.exe under wine in tmux. tests/run-suite
# shows the builds' progress, a failing test's output and one summary of both runs.
test: packages
	@cmake --log-level=NOTICE -S . -B build/windows-test -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
		-DCMAKE_BUILD_TYPE=Debug -DVRSHELL_TESTS=ON
	@bash tests/run-suite build build/windows-test $(JOBS)
	@cmake --log-level=NOTICE -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DVRSHELL_SANITIZE=ON \
		-DVRSHELL_TESTS=ON -DVRSHELL_WINDOWS_BUILD=$(CURDIR)/build/windows-test
	@bash tests/run-suite build build/test $(JOBS)
	@bash tests/run-suite test $(JOBS) build/test build/windows-test

# Installs into $(DESTDIR)$(PREFIX): bin/vrshell, the manual, the sample disk.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Makes $(BUILD)/vrshell_<version>_<arch>.deb.
deb:
	@$(PACKAGES) .ci/packages-build .ci/packages-deb
	@$(CONFIGURE)
	cmake --build $(BUILD) -j$(JOBS) --target package

# A disk to ship: the launcher built with the description DISK (with SYSTEM=windows
# vrshell.exe, cross-built as `make windows` builds it) and stripped as the package's is
# (vrshell.exe is linked so: strip would only stamp the time into it), the start script
# made from the one beside the description, and the items' texts, put into the folder
# DEST. The description is checked first, by the tool compiled on its own, so that its
# faults show before anything is configured or built.
#
# DISK and DEST are taken from the folder make was called from: -C moves CURDIR, while
# PWD stays what the calling shell set. Paths may hold blanks, so they go through no
# function that splits words, and reach the shell quoted.
CALLER_DIR := $(if $(filter /%,$(firstword $(PWD))),$(PWD),$(CURDIR))
caller_path = $(if $(filter /%,$(firstword $(1))),$(1),$(CALLER_DIR)/$(1))
shell_word = '$(subst ','\'',$(1))'
DISK_TOOL = $(BUILD)/disk-tool/disk_description
DISK_WINDOWS = $(filter windows,$(SYSTEM))
DISK_BUILD = $(BUILD)/disk$(if $(DISK_WINDOWS),-windows)
DISK_LAUNCHER = vrshell$(if $(DISK_WINDOWS),.exe)

disk:
	@if [ -z $(call shell_word,$(DISK)) ] || [ -z $(call shell_word,$(DEST)) ] || \
		! case $(call shell_word,$(SYSTEM)) in ""|linux|windows) ;; *) false ;; esac; then \
		echo "usage: make disk DISK=path/to/description DEST=folder [SYSTEM=windows]" >&2; exit 2; fi
	@$(PACKAGES) .ci/packages-build $(if $(DISK_WINDOWS),.ci/packages-windows)
	@$(MAKE) -s --no-print-directory $(DISK_TOOL)
	@$(DISK_TOOL) check $(call shell_word,$(call caller_path,$(DISK)))
	cmake -S . -B $(DISK_BUILD) -DCMAKE_BUILD_TYPE=Release $(if $(DISK_WINDOWS),-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake) \
		-DVRSHELL_DISK=$(call shell_word,$(call caller_path,$(DISK)))
	cmake --build $(DISK_BUILD) -j$(JOBS) --target vrshell
	@mkdir -p $(DISK_BUILD)/shipped
	$(if $(DISK_WINDOWS),cp $(DISK_BUILD)/$(DISK_LAUNCHER) $(DISK_BUILD)/shipped/$(DISK_LAUNCHER), \
		strip --remove-section=.comment --remove-section=.note -o $(DISK_BUILD)/shipped/$(DISK_LAUNCHER) \
		$(DISK_BUILD)/$(DISK_LAUNCHER))
	@$(DISK_TOOL) assemble$(if $(DISK_WINDOWS),-windows) $(call shell_word,$(call caller_path,$(DISK))) \
		$(DISK_BUILD)/shipped/$(DISK_LAUNCHER) $(call shell_word,$(call caller_path,$(DEST)))

# The description tool of `make disk`, built with the compiler alone.
DISK_TOOL_SOURCES = tools/disk_description.cpp platform/cp437.cpp platform/visible_text.cpp
$(DISK_TOOL): $(DISK_TOOL_SOURCES) platform/cp437.h platform/visible_text.h shell/menu.h platform/short_string.h
	@mkdir -p $(@D)
	@$(CXX) -std=c++20 -O1 -I. -o $@ $(DISK_TOOL_SOURCES)

# $(BUILD)/vrshell-<version>.tar.gz: the files git tracks at the current commit, in a
# folder vrshell-<version>, dated with the commit's time.
dist:
	@[ "$$(git rev-parse --show-toplevel 2>/dev/null)" = "$(CURDIR)" ] && git rev-parse -q --verify HEAD >/dev/null || \
		{ echo "make dist needs a git checkout of vrshell with a commit" >&2; exit 2; }
	@mkdir -p $(BUILD)
	git -c tar.umask=0022 archive --format=tar.gz --prefix=vrshell-$(DIST_VERSION)/ -o $(BUILD)/vrshell-$(DIST_VERSION).tar.gz HEAD

bench: build
	bench/run

# Everything the build, the package and the tests need.
packages:
	@$(PACKAGES)

clean:
	rm -rf build
