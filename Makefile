# The front door. `make` builds the host side (mkinstall, tests) and both
# Windows builds (the 32-bit product install.exe and its 64-bit twin, each
# with its tests) into $(BUILD).
#   make          build everything
#   make run      the installer's main job on the shipped payloads
#   make test     build and run every test: host (also under ASan and
#                 UBSan), then the 32-bit product under Wine, then the
#                 64-bit twin under Wine
#   make host     mkinstall as one file, the installer stub inside it
#   make install  mkinstall into PREFIX/bin (default /usr/local)
#   make deb      a Debian package of mkinstall, into build/dist
#   make fuzz     libFuzzer targets for a fixed time
#   make bench    benchmarks against peers
#   make bench-peer TREES=small   the installers' race alone, on the trees
#                 named (bench/peer/trees.py; small: 20,000 files of 1-8 KB,
#                 ours packed and raw against the peer's zlib and
#                 uncompressed builds, with peak memory), RUNS rounds
#   make format   clang-format every C and C++ source of ours in place
# Every target first installs what is missing (apt-get, as root).
#
# The product is the 32-bit build, build/bin/install.exe. Wine's 32-bit
# loader runs natively where the kernel executes i386 code and under
# tools/i386-run's emulation where it does not. Only where neither works
# (tools/wine-arch says why) are the 64-bit twin's tests all that runs.

BUILD ?= build
override BUILD := $(abspath $(BUILD))
HOST := $(BUILD)/host
BIN := $(BUILD)/bin
# The host's own mkinstall, which the Windows builds pack with; the one
# people use, $(BIN)/mkinstall, carries the 32-bit stub inside it.
HOSTBIN := $(HOST)/bin
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
SANITIZE ?= OFF
# Warnings are errors where CI runs (it sets CI=true), and wherever asked.
WERROR ?= $(if $(filter true 1 yes,$(CI)),ON,OFF)
CMAKE_HOST_FLAGS ?= -DINSTALL_WERROR=$(WERROR)
MAKEFLAGS += --no-print-directory

.PHONY: all deps install deb host host-only host-asan win32-configure win32 win64 test test-host test-win run fuzz bench bench-peer format clean

all: host-only win32 win64

deps:
	@bash tools/deps.sh

host-only: deps
	@cmake -S . -B $(HOST) -DINSTALL_BIN_DIR=$(HOSTBIN) \
	  -DINSTALL_SANITIZE=$(SANITIZE) $(CMAKE_HOST_FLAGS) >/dev/null
	@cmake --build $(HOST) -j $(JOBS)

# mkinstall as one file: the host's tool with the stub, which only the
# Windows build makes, inside it.
host: host-only
	@$(MAKE) win32-configure
	@cmake --build $(BUILD)/win32 -j $(JOBS) --target mkinstall_tool

# mkinstall where tools go: PREFIX/bin (DESTDIR for a staging root).
install: host
	install -D -m 755 $(BIN)/mkinstall $(DESTDIR)$(PREFIX)/bin/mkinstall

# The Debian package of mkinstall, into $(BUILD)/dist.
deb: host
	@bash tools/make-deb $(BIN)/mkinstall $(BUILD)/dist

# The host side once more with ASan and UBSan, for its tests only.
host-asan: deps
	@cmake -S . -B $(BUILD)/host-asan -DINSTALL_BIN_DIR=$(BUILD)/host-asan/bin \
	  -DINSTALL_SANITIZE=ON $(CMAKE_HOST_FLAGS) >/dev/null
	@cmake --build $(BUILD)/host-asan -j $(JOBS)

win32-configure: deps
	@cmake -S . -B $(BUILD)/win32 --toolchain cmake/mingw-w64-i686.cmake \
	  -DINSTALL_BIN_DIR=$(BIN) -DINSTALL_HOST_BIN_DIR=$(HOSTBIN) \
	  -DINSTALL_WINE_ROOT=$(BUILD)/wine32 -DINSTALL_WERROR=$(WERROR) >/dev/null

win32: deps host-only win32-configure
	@cmake --build $(BUILD)/win32 -j $(JOBS)

win64: deps host-only
	@cmake -S . -B $(BUILD)/win64 --toolchain cmake/mingw-w64-x86_64.cmake \
	  -DINSTALL_BIN_DIR=$(BUILD)/win64/bin -DINSTALL_HOST_BIN_DIR=$(HOSTBIN) \
	  -DINSTALL_WINE_ROOT=$(BUILD)/wine64 -DINSTALL_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD)/win64 -j $(JOBS)

# The 32-bit suite runs wherever tools/wine-arch finds a way; the 64-bit
# twin's suite always runs too: it keeps the sources portable.
test: all host-asan
	@cd $(HOST) && ctest --output-on-failure -j $(JOBS)
	@echo "== host tests under ASan and UBSan"
	@cd $(BUILD)/host-asan && ctest --output-on-failure -j $(JOBS)
	@if [ "$$(tools/wine-arch)" = win32 ]; then $(MAKE) test-win ARCH=win32; fi
	@$(MAKE) test-win ARCH=win64

test-host: host-only host-asan
	@cd $(HOST) && ctest --output-on-failure -j $(JOBS)
	@cd $(BUILD)/host-asan && ctest --output-on-failure -j $(JOBS)

# One Windows build's suite, ARCH=win32 (default) or win64, in a fresh Wine
# prefix, so no run sees what an earlier one left in the registry or on the
# desktop.
ARCH ?= win32
test-win: $(ARCH)
	@echo "== Windows tests, $(ARCH)$$([ $(ARCH) = win32 ] && echo ", 32-bit code $$(tools/i386-run --check 2>&1)")"
	@tools/wine-stop $(BUILD)/wine$(ARCH:win%=%)
	@rm -rf $(BUILD)/wine$(ARCH:win%=%)
	@start=$$(date +%s); cd $(BUILD)/$(ARCH) && ctest --output-on-failure -j $(JOBS); \
	  rc=$$?; $(CURDIR)/tools/wine-stop $(BUILD)/wine$(ARCH:win%=%); \
	  echo "== Windows tests, $(ARCH): $$(( $$(date +%s) - start )) s"; exit $$rc

# The product itself, build/bin/install.exe, wherever 32-bit Windows
# programs run here; only where they cannot, loudly, its 64-bit twin. With
# a display the user clicks through it; without one a virtual display is
# started, the pages are walked and shot into $(BUILD)/screens, and the
# installed files and the shortcut are listed.
run: all
	@arch=$$(tools/wine-arch); \
	if [ "$$arch" = win32 ]; then exe=$(BIN)/install.exe; else exe=$(BUILD)/win64/bin/install.exe; fi; \
	echo "running $$exe ($$arch)"; \
	if [ -n "$$DISPLAY" ]; then \
	  tools/wine-run $(BUILD)/wine$${arch#win} $$arch $$exe; \
	else \
	  /usr/bin/python3 tests/wizard/walk.py --install $$exe \
	    --driver $(BUILD)/$$arch/tests/wizard/bin/wizdrive.exe --wine-root $(BUILD)/wine$${arch#win} \
	    --arch $$arch --screens $(BUILD)/screens; \
	fi

fuzz: deps
	@BUILD=$(BUILD) bash fuzz/run.sh

bench: all
	@BUILD=$(BUILD) bash bench/run.sh

TREES ?= demo,dlls,small,large
RUNS ?= 3
bench-peer: host
	@BUILD=$(BUILD) bash bench/peer/run.sh --trees $(TREES) --runs $(RUNS)

# The house layout (.clang-format) on every C and C++ file git knows of,
# the fuzzers' corpora aside.
format: deps
	@git ls-files -z '*.c' '*.cpp' '*.h' ':!:fuzz/corpus/*' | xargs -0 clang-format-14 -i

clean:
	rm -rf $(BUILD)
