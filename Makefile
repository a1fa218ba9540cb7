# Set-up and everyday commands; see README.md.
BUILD ?= build
FUZZ_BUILD ?= build-fuzz
ASAN_BUILD ?= build-asan
CLANG_BUILD ?= build-clang
# The parallel jobs: JOBS, else as many as this process may use, counted by each recipe's shell.
# (A $(shell) call of make's own, started with standard input and output closed, runs with its
# output closed as well, and prints its write error.)
JOBS ?=
jobs = $(or $(JOBS),$$(nproc))
FUZZ_SECONDS ?= 60

.PHONY: deps configure build test test-asan clang units-alone run bench fuzz clean

# What the set-up, the configuration and the run start is tied to make (tools/make-tied.sh): a make
# ended, by a KILL too, ends it, and nothing of it prints once the shell has its prompt back.
tied = bash $(CURDIR)/tools/make-tied.sh $(abspath $(BUILD))
# The words a tied step says a failed write in: the make that was typed (`make run: cannot write on
# standard output: …`). Through the environment, so that no goal's text is read as a command.
export VELMORA_TIED_AS := $(strip make $(MAKECMDGOALS))

deps:
	@exec $(tied) bash tools/setup.sh

# Once made, the build checks its own configuration (Ninja re-runs CMake when a build file or
# the set of sources changes), so a second run spends no time here.
configure: deps
	@[ -f $(BUILD)/build.ninja ] || exec $(tied) cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(jobs)

# The bench programs are built here too, and each runs once in its short mode among the tests (no
# figure judged): a bench that no longer builds or runs fails the tests.
test: configure
	@cmake --build $(BUILD) -j $(jobs) --target all benches
	@cd $(BUILD) && ctest --output-on-failure -j $(jobs) --timeout 600

# The tests built with AddressSanitizer and LeakSanitizer; any error or leak fails the run. The
# suppressions (third-party caches only) name libraries, which the allocation's caller shows on the
# frame-pointer stack an allocation keeps by default: no stack is unwound in full through every
# library at each allocation (which made each sanitized program several times slower). Each test suite runs in one process (a CTest entry per suite):
# starting a sanitized process per test cost more than the tests. The reports need only function
# names and line tables (-g1), which halves the compile time of full debug information; mapping the
# source folder to "." keeps the folder's name out of the objects, so ccache shares them between
# clones and worktrees.
SANITIZE_FLAGS = -fsanitize=address -fno-omit-frame-pointer -g1 -fdebug-prefix-map=$(CURDIR)=.
test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS_BY_SUITE=ON -DVELMORA_BENCH_TESTS=OFF \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_C_FLAGS="$(SANITIZE_FLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address" >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(jobs)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 ctest --output-on-failure -j $(jobs) --timeout 1200

# Everything (module, platform, host, tools, tests and benches) built with clang, whose -Wall -Wextra
# warnings are errors there: the check that the code is clean under the second compiler.
clang: deps
	@cmake -S . -B $(CLANG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_WERROR=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(CLANG_BUILD) -j $(jobs) --target all benches

# Every unit that the unity batches compile, compiled alone (syntax only, with its batch's flags):
# a unit that builds only beside its batch's other members fails here. About the compile time of a
# build without batches, so CI does not run it; run it after adding or moving includes.
units-alone: configure
	@python3 tools/units-alone.py $(BUILD) --jobs $(jobs)

# Only what the run starts: never the test programs or the benches. Built by ninja itself, tied:
# `cmake --build` holds TERM back, and the ninja under it would build on; ninja ends its steps. Two
# runs started together build one after the other (a lock on the build folder that ninja and its
# steps hold): a ninja beside another would relink a program while the other run starts it.
run: configure
	@cd $(BUILD) && exec 9>>.programs.lock && { flock -n 9 || { echo "$$VELMORA_TIED_AS: waiting for another make's build in $(BUILD)" >&2; flock 9; }; } && exec $(tied) ninja -j $(jobs) programs
	@exec $(tied) bash tools/run.sh $(BUILD)

bench: configure
	@cmake --build $(BUILD) -j $(jobs) --target benches
	@bash tools/bench.sh $(BUILD)/bin

fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -g" \
	  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -g" \
	  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(jobs) --target fuzzers
	@set -e; for f in $(FUZZ_BUILD)/bin/*_fuzz; do \
	  name=$$(basename $$f _fuzz); mkdir -p $(FUZZ_BUILD)/found/$$name fuzz/corpus/$$name; \
	  echo "== $$name ($(FUZZ_SECONDS) s)"; \
	  ASAN_OPTIONS=fast_unwind_on_malloc=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  $$f -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=$(FUZZ_BUILD)/found/ $(FUZZ_BUILD)/found/$$name fuzz/corpus/$$name; \
	done

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(ASAN_BUILD) $(CLANG_BUILD)
