# The front end a newcomer needs: make run, make test. Everything else is CMake presets underneath.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
export QT_QPA_PLATFORM ?= offscreen

.PHONY: all deps build run test bench fuzz clean

all: build

deps:
	@bash scripts/deps.sh

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

run: build
	./build/release/tools/vqx/vqx render examples/sample.html -o build/sample.png
	@echo "Rendered examples/sample.html to build/sample.png"

test: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench: build
	bash bench/run.sh build/release

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	bash fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
