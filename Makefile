# The two user targets. Each installs what is missing, builds and runs.
#   make demo   optimised build, translates the bundled sample scene
#   make test   sanitizer build (address, undefined), runs every test
.PHONY: demo test

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_GEN = cmake -G Ninja -S . -Wno-dev

demo:
	@./scripts/install-deps.sh
	@$(CMAKE_GEN) -B build/release -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF -DVX_BENCH=ON >/dev/null
	@cmake --build build/release -j $(JOBS)
	@./scripts/demo.sh build/release

test:
	@./scripts/install-deps.sh
	@$(CMAKE_GEN) -B build/test -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON -DVX_TESTS=ON >/dev/null
	@cmake --build build/test -j $(JOBS)
	@cd build/test && ctest --output-on-failure -j $(JOBS)
