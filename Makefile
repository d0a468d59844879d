# Quick start:  make run   builds and starts velmora (installing missing Debian packages)
#               make test  builds and runs the whole test suite under a virtual display
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
SOAK_SECONDS ?= 1800
JOBS ?= $(shell nproc)
SCREENSHOT ?= $(CURDIR)/$(BUILD)/velmora-screenshot.png
XVFB = $(CURDIR)/tools/with-xvfb.sh -s 1280x1024
XVFB_WINDOW = $(CURDIR)/tools/with-xvfb.sh -s 640x480

.PHONY: all deps configure build run test sanitize fuzz bench soak docs package clean

all: build

deps:
	@bash tools/setup-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

# Starts velmora; without a display it runs on a virtual one and saves a screenshot. Only
# velmora and what it needs are built, quietly (the build log is shown when it fails).
run: configure
	@mkdir -p $(BUILD)
	@cmake --build $(BUILD) -j$(JOBS) --target velmora x_screenshot >$(BUILD)/run-build.log 2>&1 \
	  || { cat $(BUILD)/run-build.log; exit 1; }
	@if [ -n "$$DISPLAY" ] && xdpyinfo >/dev/null 2>&1; then \
	  echo "Running velmora ($(BUILD)/app/velmora)"; \
	  ./$(BUILD)/app/velmora; \
	else \
	  echo "No display: running velmora on a virtual display for 5 seconds"; \
	  $(XVFB_WINDOW) sh -c './$(BUILD)/app/velmora & pid=$$!; sleep 5; \
	    ./$(BUILD)/tools/screenshot/x_screenshot "$(SCREENSHOT)"; kill $$pid; wait $$pid 2>/dev/null; true'; \
	  echo "Screenshot saved to $(SCREENSHOT)"; \
	fi

test: build
	@cd $(BUILD) && SDL_AUDIODRIVER=dummy $(XVFB) ctest --output-on-failure -j$(JOBS) --timeout 300

# The test suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake -S . -B $(ASAN_BUILD) -DKESTREL_SANITIZE=ON -DKESTREL_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)
	@cd $(ASAN_BUILD) && SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  $(XVFB) ctest --output-on-failure -j$(JOBS) --timeout 600

# Every fuzz target (clang) for FUZZ_SECONDS each, from the committed corpora; FUZZ_KINDS picks
# some (e.g. FUZZ_KINDS="ini line"). An input that finds a fault joins tests/fuzz/corpus/.
fuzz: deps
	@tests/fuzz/run_fuzzers.sh $(FUZZ_SECONDS) $(CURDIR)/$(FUZZ_BUILD) $(FUZZ_KINDS)

# Every benchmark in bench/, each printing its ratios.
bench: build
	@status=0; for b in $(BUILD)/bench/*; do \
		if [ -f "$$b" ] && [ -x "$$b" ]; then SDL_AUDIODRIVER=dummy $(XVFB) "$$b" || status=1; fi; \
	done; exit $$status

# Long runs: velmora, the sound example and tools/soak's slot program side by side for
# SOAK_SECONDS, sampled from /proc; fails when memory, open files, threads or GL textures grow
# (tools/soak/soak.py says how each figure is made).
soak: configure
	@mkdir -p $(BUILD)
	@cmake --build $(BUILD) -j$(JOBS) --target velmora example_sound soak_slots >$(BUILD)/soak-build.log 2>&1 \
	  || { cat $(BUILD)/soak-build.log; exit 1; }
	@SOAK_SECONDS=$(SOAK_SECONDS) python3 tools/soak/soak.py $(BUILD)/app/velmora \
	  $(BUILD)/examples/sound/sound $(BUILD)/tools/soak/soak_slots

# docs/velmora.png: one frame of velmora at a fixed local time, on a virtual display;
# docs/examples/: each example a moment into play.
docs: build
	@mkdir -p docs
	@FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC LC_ALL=C $(XVFB_WINDOW) sh -c \
	  'faketime -f "2026-12-06 20:53:05" ./$(BUILD)/app/velmora >/dev/null 2>&1 & pid=$$!; sleep 8; \
	   ./$(BUILD)/tools/screenshot/x_screenshot docs/velmora.png; kill $$pid; wait $$pid 2>/dev/null; true'
	@echo "Saved docs/velmora.png"
	@tools/example_screenshots.sh $(BUILD) docs/examples

# Debian packages velmora and libkestrel-dev into $(BUILD)/packages/.
package: build
	@cd $(BUILD) && cpack -G DEB -B $(CURDIR)/$(BUILD)/packages >/dev/null
	@ls $(BUILD)/packages/*.deb

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
