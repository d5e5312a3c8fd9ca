# make test: install missing packages, configure, build, run every test; then the
#            sanitizer build (clang, AddressSanitizer and UndefinedBehaviorSanitizer,
#            libFuzzer instrumentation) runs the suite without the long tests, and
#            every fuzz target runs a short fixed number of times on its seed corpus.
# make demo: the same set-up, then run veldrane on its bundled demo.
BUILD     ?= build
SAN_BUILD ?= build-san
JOBS      ?= $(shell nproc)
FUZZ_RUNS ?= 500
CMAKE_FLAGS ?=

.PHONY: all deps configure build test test-main test-san san-configure san-build fuzz-smoke demo bench clean

all: build

deps:
	@bash tools/install-deps.sh

# Ninja when it is installed (it keeps both cores busy across the many small targets);
# a build folder keeps the generator it was first configured with.
GENERATOR = $(if $(wildcard $(1)/CMakeCache.txt),,$(if $(shell command -v ninja),-G Ninja))

# The circuit simulator's training build (cmake/pgo.cmake) runs inside this build, with
# as many jobs.
configure: deps
	@cmake -S . -B $(BUILD) $(call GENERATOR,$(BUILD)) -DVLD_PGO_JOBS=$(JOBS) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: test-main test-san fuzz-smoke

test-main: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# One clang build serves the sanitizer suite and the fuzz targets; no benchmarks.
san-configure: deps
	@CC=clang CXX=clang++ cmake -S . -B $(SAN_BUILD) $(call GENERATOR,$(SAN_BUILD)) -DVLD_SANITIZE=ON \
	  -DVLD_FUZZ=ON -DVLD_BUILD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null

san-build: san-configure
	@cmake --build $(SAN_BUILD) -j $(JOBS)

# Undefined behaviour stops the program, so the test that meets it fails; the desktop
# libraries' own allocations are not reported as leaks; an impossible allocation fails
# (null) as it does outside the sanitizer, so the program's own refusal is what runs.
SAN_ENV = UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
          LSAN_OPTIONS=suppressions=$(CURDIR)/.ci/lsan.supp \
          ASAN_OPTIONS=allocator_may_return_null=1

# The sanitizer suite leaves out the long tests and the runs paced by the host clock
# (label paced), whose checks need a host that keeps up with real time.
test-san: san-build
	@cd $(SAN_BUILD) && $(SAN_ENV) ctest --output-on-failure -j $(JOBS) -LE "long|paced"

fuzz-smoke: san-build
	@$(SAN_ENV) FUZZ_JOBS=$(JOBS) bash fuzz/smoke.sh $(SAN_BUILD) $(FUZZ_RUNS)

demo: build
	@bash tools/demo.sh $(BUILD)

# Every benchmark binary (run in the build folder, where their fixtures are), each
# writing its JSON results too; then one summary table. Fails when a binary fails or
# its results cannot be read, after the table of the others.
bench: build
	@python3 tools/bench_summary.py --run $(BUILD)

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
