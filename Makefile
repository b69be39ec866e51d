# The front door. `make` builds the host side (mkinstall, tests) and the
# Windows side (install.exe and its tests, run under Wine) into $(BUILD).
#   make          build both
#   make run      the installer's main job on the shipped payloads
#   make test     build and run every test, host and Wine
#   make fuzz     libFuzzer targets for a fixed time
#   make bench    benchmarks against peers
# Every target first installs what is missing (apt-get, as root).
#
# The product is the 32-bit build, build/bin/install.exe. Its tests run
# under Wine's 32-bit loader where the kernel can execute it; where it
# cannot (tools/wine-arch), the same sources are also built for 64-bit
# Windows and those tests run under the 64-bit Wine instead.

BUILD ?= build
override BUILD := $(abspath $(BUILD))
HOST := $(BUILD)/host
BIN := $(BUILD)/bin
JOBS ?= $(shell nproc)
SANITIZE ?= OFF
CMAKE_HOST_FLAGS ?=
MAKEFLAGS += --no-print-directory

# Which Windows build runs here: win32 or win64 (decided after deps).
WINARCH = $(shell tools/wine-arch)
WINTEST = $(BUILD)/$(WINARCH)

.PHONY: all deps host win32 win64 wintest test test-host test-win run fuzz bench clean

all: host win32 wintest

deps:
	@bash tools/deps.sh

host: deps
	@cmake -S . -B $(HOST) -DINSTALL_BIN_DIR=$(BIN) \
	  -DINSTALL_SANITIZE=$(SANITIZE) $(CMAKE_HOST_FLAGS) >/dev/null
	@cmake --build $(HOST) -j $(JOBS)

win32: deps host
	@cmake -S . -B $(BUILD)/win32 --toolchain cmake/mingw-w64-i686.cmake \
	  -DINSTALL_BIN_DIR=$(BIN) -DINSTALL_HOST_BIN_DIR=$(BIN) \
	  -DINSTALL_WINE_ROOT=$(BUILD)/wine32 >/dev/null
	@cmake --build $(BUILD)/win32 -j $(JOBS)

win64: deps host
	@cmake -S . -B $(BUILD)/win64 --toolchain cmake/mingw-w64-x86_64.cmake \
	  -DINSTALL_BIN_DIR=$(BUILD)/win64/bin -DINSTALL_HOST_BIN_DIR=$(BIN) \
	  -DINSTALL_WINE_ROOT=$(BUILD)/wine64 >/dev/null
	@cmake --build $(BUILD)/win64 -j $(JOBS)

wintest: deps
	@$(MAKE) $(WINARCH)

# A fresh Wine prefix for every run of the tests, so no run sees what an
# earlier one left in the registry or on the desktop.
test: all
	@cd $(HOST) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) test-win

test-host: host
	@cd $(HOST) && ctest --output-on-failure -j $(JOBS)

test-win: wintest
	@tools/wine-stop $(BUILD)/wine$(WINARCH:win%=%)
	@rm -rf $(BUILD)/wine$(WINARCH:win%=%)
	@cd $(WINTEST) && ctest --output-on-failure -j $(JOBS); \
	  rc=$$?; $(CURDIR)/tools/wine-stop $(BUILD)/wine$(WINARCH:win%=%); exit $$rc

# The installer that runs here: the product itself where Wine can run
# 32-bit programs, else the same sources' 64-bit build. With a display the
# user clicks through it; without one a virtual display is started, the
# pages are walked and shot into $(BUILD)/screens, and the installed files
# and the shortcut are listed.
RUNEXE = $(if $(filter win32,$(WINARCH)),$(BIN),$(WINTEST)/bin)/install.exe
RUNPREFIX = $(BUILD)/wine$(WINARCH:win%=%)
run: all
	@if [ -n "$$DISPLAY" ]; then \
	  tools/wine-run $(RUNPREFIX) $(WINARCH) $(RUNEXE); \
	else \
	  /usr/bin/python3 tests/wizard/walk.py --install $(RUNEXE) \
	    --driver $(WINTEST)/tests/wizard/bin/wizdrive.exe --wine-root $(RUNPREFIX) \
	    --arch $(WINARCH) --screens $(BUILD)/screens; \
	fi

fuzz: deps
	@BUILD=$(BUILD) bash fuzz/run.sh

bench: all
	@BUILD=$(BUILD) bash bench/run.sh

clean:
	rm -rf $(BUILD)
