# The user targets. Each installs what is missing, builds and runs.
#   make demo   installs what the build and the demo need; optimised
#               build, translates the bundled sample scene
#   make test   installs those and the tools the tests check with;
#               sanitizer build (address, undefined), runs every test,
#               the replay of every fuzz corpus among them
#   make fuzz   clang build of the libFuzzer harnesses (build/fuzz); runs
#               each for FUZZ_SECONDS (default 60) and prints what it found
#   make fuzz-coverage  line coverage of the readers reached by the fuzz
#               corpora (build/fuzz-coverage), after make fuzz
.PHONY: demo test fuzz fuzz-coverage

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
CMAKE_GEN = cmake -G Ninja -S . -Wno-dev

demo:
	@./scripts/install-deps.sh
	@$(CMAKE_GEN) -B build/release -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF -DVX_BENCH=ON >/dev/null
	@cmake --build build/release -j $(JOBS)
	@./scripts/demo.sh build/release

# The system libraries come from their archives (cmake/system_libraries.cmake)
# also in a build/test configured when the sanitizer build used shared ones.
test:
	@./scripts/install-deps.sh test
	@$(CMAKE_GEN) -B build/test -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON -DVX_TESTS=ON -DVX_STATIC_SYSTEM_LIBS=ON >/dev/null
	@cmake --build build/test -j $(JOBS)
	@cd build/test && ctest --output-on-failure -j $(JOBS)

fuzz:
	@./scripts/install-deps.sh fuzz
	@$(CMAKE_GEN) -B build/fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE= \
	  -DVX_FUZZ=ON -DVX_TESTS=OFF -DVX_SANITIZE=OFF >/dev/null
	@cmake --build build/fuzz -j $(JOBS) --target vx_fuzzers
	@./scripts/fuzz.sh build/fuzz $(FUZZ_SECONDS)

fuzz-coverage:
	@./scripts/install-deps.sh fuzz
	@./scripts/fuzz_coverage.sh build/fuzz-coverage build/fuzz $(JOBS)
