# The two commands a newcomer runs: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: run test build windows bench packages clean

run: build
	cd disk && ./play.sh

build: packages
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j$(JOBS) --target vrshell

# vrshell.exe for Windows, cross-built with mingw-w64.
windows: packages
	cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build build/windows -j$(JOBS) --target vrshell

# Every test: the Linux build's, then the Windows build's under wine; the Linux
# tests also run the Windows build's vrshell.exe under wine in tmux.
test: packages
	cmake -S . -B build/windows-test -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Debug -DVRSHELL_TESTS=ON
	cmake --build build/windows-test -j$(JOBS)
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DVRSHELL_SANITIZE=ON -DVRSHELL_TESTS=ON \
		-DVRSHELL_WINDOWS_BUILD=$(CURDIR)/build/windows-test
	cmake --build build/test -j$(JOBS)
	cd build/test && ctest --output-on-failure -j$(JOBS)
	cd build/windows-test && ctest --output-on-failure -j$(JOBS)

bench: build
	bench/run

packages:
	@bash .ci/check-packages

clean:
	rm -rf build
