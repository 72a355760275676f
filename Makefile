# The two commands a newcomer runs: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: run test build bench packages clean disk

run: build
	cd disk && ./play.sh

build: packages
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j$(JOBS) --target vrshell

test: packages
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DVRSHELL_SANITIZE=ON -DVRSHELL_TESTS=ON
	cmake --build build/test -j$(JOBS)
	cd build/test && ctest --output-on-failure -j$(JOBS)

# A disk to ship: the launcher built with the description DISK, and the start script
# and the items' texts from beside it, put into the folder DEST.
disk: packages
	@if [ -z "$(DISK)" ] || [ -z "$(DEST)" ]; then \
		echo "usage: make disk DISK=path/to/description DEST=folder" >&2; exit 2; fi
	cmake -S . -B build/disk -DCMAKE_BUILD_TYPE=Release -DVRSHELL_DISK="$(abspath $(DISK))"
	cmake --build build/disk -j$(JOBS) --target vrshell
	build/disk/disk_description assemble "$(abspath $(DISK))" build/disk/vrshell "$(DEST)"

bench: build
	bench/run

packages:
	@bash .ci/check-packages

clean:
	rm -rf build
