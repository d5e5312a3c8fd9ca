# make test: install missing packages, configure, build, run every test.
# make demo: the same set-up, then run veldrane on its bundled demo.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test demo bench clean

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@bash tools/demo.sh $(BUILD)

# Every benchmark binary (run in the build folder, where their fixtures are), each
# writing its JSON results too; then one summary table.
bench: build
	@rm -rf $(BUILD)/bench/results && mkdir -p $(BUILD)/bench/results
	@cd $(BUILD) && for b in bench/*_bench; do [ -x "$$b" ] && "./$$b" \
	  --benchmark_out=bench/results/$$(basename $$b).json --benchmark_out_format=json; done; true
	@python3 tools/bench_summary.py $(BUILD)/bench/results/*.json

clean:
	rm -rf $(BUILD)
