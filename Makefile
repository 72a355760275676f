# The two commands a newcomer runs: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: run test build bench packages clean

run: build
	cd disk && ./play.sh

build: packages
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j$(JOBS) --target vrshell

test: packages
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DVRSHELL_SANITIZE=ON -DVRSHELL_TESTS=ON
	cmake --build build/test -j$(JOBS)
	cd build/test && ctest --output-on-failure -j$(JOBS)

bench: build
	bench/run

packages:
	@bash .ci/check-packages

clean:
	rm -rf build
