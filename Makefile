# Quick start: `make run` plays the built-in demo, `make test` runs every test.
JOBS ?= $(shell nproc)
RELEASE := build/release
SANITIZE := build/asan
CMAKE_FLAGS ?=

.PHONY: run test deps build build-asan bench encoder-report codec-compare palette-report fuzz tsan clean

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

build-asan: deps
	@cmake -S . -B $(SANITIZE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELD_SANITIZE=ON -DVELD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE) -j $(JOBS)

run: build
	@scripts/run-demo $(RELEASE)

test: build build-asan
	cd $(RELEASE) && ctest --output-on-failure -j $(JOBS) --timeout 600
	cd $(SANITIZE) && ctest --output-on-failure -j $(JOBS) --timeout 900

bench: build
	@scripts/run-benchmarks $(RELEASE)

encoder-report: build
	@scripts/encoder-report $(RELEASE)

codec-compare: build
	@scripts/codec-compare $(RELEASE)

palette-report: build
	@scripts/palette-report $(RELEASE)

tsan: deps
	@cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELD_TSAN=ON -DVELD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/tsan -j $(JOBS)
	cd build/tsan && ctest --output-on-failure -j $(JOBS) -L threads --timeout 900

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELD_FUZZ=ON -DVELD_SANITIZE=ON -DVELD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/fuzz -j $(JOBS)

clean:
	rm -rf build
