# ved4: the two commands a fresh machine needs are `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test bench fuzz test-asan clean format

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The program, the tools and the sample data only; the tests and benchmarks are built by make test.
run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target runnable
	@bash scripts/run.sh $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Installs the program, the tools, the sample data and the desktop files: PREFIX (default
# /usr/local) and DESTDIR as usual.
PREFIX ?= /usr/local
.PHONY: install
install: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target runnable
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian package, in $(BUILD_DIR)/package/ (ved4_<version>_<arch>.deb).
.PHONY: deb
deb: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target runnable
	@cd $(BUILD_DIR) && cpack -G DEB

# The package installed on a clean Debian 12 root (debootstrap; slow, root only), run and removed.
.PHONY: deb-check
deb-check: deb
	@bash scripts/check-deb.sh $(BUILD_DIR)/package

bench: build
	@bash scripts/bench.sh $(BUILD_DIR)

# Fuzz every reader of outside input for FUZZ_SECONDS each (clang, libFuzzer, ASan + UBSan).
FUZZ_SECONDS ?= 60
fuzz: deps
	@bash scripts/fuzz.sh $(FUZZ_SECONDS)

# The whole suite under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer; the tools the
# tests start inherit the options.
test-asan: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVED4_SANITIZE=ON -DVED4_BUILD_BENCH=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions.txt:print_suppressions=0 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$(CURDIR)/scripts/ubsan-suppressions.txt \
	  ctest --output-on-failure -j $(JOBS)

# Formats every tracked C++ source as .clang-format says; make test fails on a file that differs.
format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) build-asan build-fuzz
