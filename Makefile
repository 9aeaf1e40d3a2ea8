# The front end a newcomer needs: make run, make test. Everything else is CMake presets underneath.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
export QT_QPA_PLATFORM ?= offscreen

.PHONY: all deps build run install test soak bench fuzz clean

all: build

deps:
	@bash scripts/deps.sh

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

# The tour opens itself in a window; without a display its home page is drawn into a picture instead.
run: build
	cp build/release/tour build/release/locked.vqx build/
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  env -u QT_QPA_PLATFORM ./build/tour; \
	else \
	  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): drawing the tour's home page instead."; \
	  ./build/release/tools/vqx/vqx render build/release/examples/tour.vqx -o build/tour-home.png && \
	  echo "The tour's home page is in build/tour-home.png"; \
	fi

# The programs, desktop entry, MIME type, icons, manual pages and AppStream file under PREFIX.
PREFIX ?= /usr/local
install: build
	cmake --install build/release --prefix $(PREFIX)

# The Debian package of the release build, build/package/vqx-view_VERSION_ARCH.deb, held to lintian.
package: build
	rm -rf build/package
	cd build/release && cpack -G DEB -B $(CURDIR)/build/package >/dev/null
	lintian --fail-on error build/package/vqx-view_*.deb
	@ls build/package/vqx-view_*.deb

test: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The window driven for SOAK_STEPS steps over the tour and a document of frames, forms, tables and
# animations, in the optimised build; make test runs the same test for 2,000 steps.
SOAK_STEPS ?= 10000
soak: build
	VQX_SOAK_STEPS=$(SOAK_STEPS) ./build/release/tests/e2e/vqx_soak_tests

bench: build
	bash bench/run.sh build/release

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	bash fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
