# Set-up, build, run and test in one command each.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc)
SAMPLE = $(BUILD)/samples/sample.ofd

.PHONY: deps build run test test-sanitize bench fuzz-build fuzz fuzz-regress test-tsan clean

deps:
	./scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/NimbraTool $(SAMPLE)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DNIMBRA_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -LE slow-gui

# Speed and memory against reference tools; not part of CI.
bench: build
	@for b in $(BUILD)/bin/*_bench; do echo "== $$(basename $$b)"; QT_QPA_PLATFORM=offscreen $$b || exit 1; done

# libFuzzer targets (clang) with seed corpora from ../shared/corpus and the
# test fixtures. `make fuzz FUZZ_SECONDS=N` fuzzes each target for N seconds;
# fuzz-regress runs each over its seeds and FUZZ_RUNS fixed inputs (CI).
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?= 300

fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBRA_FUZZ=ON \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_seeds

fuzz: fuzz-build
	./fuzz/run.sh $(FUZZ_BUILD) fuzz $(FUZZ_SECONDS)

fuzz-regress: fuzz-build
	./fuzz/run.sh $(FUZZ_BUILD) regress $(FUZZ_RUNS)

# ThreadSanitizer build of the OFD loader, seal check, package unpack, page
# drawing, document tab,
# PDF check, PDF verifier (its helper threads) and tab document object tests;
# Qt is not instrumented, tests/tsan.supp names only Qt's
# own frames. Every hand-over between our threads is ordered by a lock or an
# atomic of ours, so a single run must pass.
TSAN_TESTS = viewer_loader viewer_render viewer_seals lexifold_package signing_ofd_verdicts app_centerwidget app_pdfcheck app_tabdocument pdf_verify

test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBRA_TSAN=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TESTS)
	cd $(TSAN_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) \
	    -R '^($(subst $(eval) ,|,$(TSAN_TESTS)))$$'

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(TSAN_BUILD)
