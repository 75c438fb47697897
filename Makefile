# The user's entry point.  `make test` builds (Release) and runs the whole
# suite; `make asan` does the same under address and undefined-behaviour
# sanitizers in its own build directory, `make tsan` under the thread
# sanitizer in another; `make fuzz` builds the libFuzzer
# targets with clang (fuzz/Makefile, in build-fuzz) and runs each for
# FUZZ_SECONDS seconds.
BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
FUZZ_DIR  ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
WERROR    ?= OFF
CMAKE_ARGS ?=

SANITIZE := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer

PREFIX    ?= /usr/local

.PHONY: all build run test asan tsan fuzz install install-test clean

all: build

build:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DXMLPARSER_WERROR=$(WERROR) $(CMAKE_ARGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Try the library in one command: format the sample document, then measure it.
# The build's log goes to a file and is shown only when the build fails.
run:
	@mkdir -p $(BUILD_DIR)
	@echo "building (log: $(BUILD_DIR)/run-build.log)"
	@$(MAKE) --no-print-directory build > $(BUILD_DIR)/run-build.log 2>&1 || \
	  { cat $(BUILD_DIR)/run-build.log; exit 1; }
	@echo '$$ xmltool format examples/sample.xml'
	@$(BUILD_DIR)/xmltool format examples/sample.xml
	@echo '$$ xmltool stats examples/sample.xml'
	@$(BUILD_DIR)/xmltool stats examples/sample.xml

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The sanitizer's quarantine and shadow memory hold hundreds of megabytes by
# design: the test that measures each's ceiling of resident memory on 3 GB
# (xmltool_each_stream) is left to `make test`.
ASAN_TESTS ?= -E 'xmltool_each_stream'

asan:
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXMLPARSER_WERROR=$(WERROR) -DXMLPARSER_CHECKS=ON \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE)" $(CMAKE_ARGS)
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS) $(ASAN_TESTS)

# `make tsan`: the suite under the thread sanitizer, in its own build
# directory; the thread tests (Threads.*) are what it is for.  The cases of a
# million levels, of hundreds of megabytes or of gigabytes streamed through
# the record reader take minutes or run out of memory there: they are left
# to `make test` and `make asan`.
TSAN_DIR  ?= build-tsan
TSAN := -fsanitize=thread -fno-omit-frame-pointer
TSAN_TESTS ?= -E 'Million|Hundred|LongRunOfComments|DeepChain|IntMax|LargeText|xmltool|record_reader_stream'

tsan:
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXMLPARSER_WERROR=$(WERROR) -DXMLPARSER_CHECKS=ON \
	  -DCMAKE_CXX_FLAGS="$(TSAN)" -DCMAKE_EXE_LINKER_FLAGS="$(TSAN)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$(TSAN)" $(CMAKE_ARGS)
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) $(TSAN_TESTS)

# `make portable`: the whole suite built with XMLPARSER_PORTABLE, the plain
# C++ that stands in for the built-ins, intrinsics and SSE2 paths of
# src/base/platform.h on other compilers and processors, in its own build
# directory.
PORTABLE_DIR ?= build-portable

.PHONY: portable
portable:
	cmake -S . -B $(PORTABLE_DIR) -DCMAKE_BUILD_TYPE=Release -DXMLPARSER_WERROR=$(WERROR) \
	  -DXMLPARSER_PORTABLE=ON $(CMAKE_ARGS)
	cmake --build $(PORTABLE_DIR) -j $(JOBS)
	cd $(PORTABLE_DIR) && ctest --output-on-failure -j $(JOBS)

# `make cross ARCH=aarch64|i686|s390x|mingw64`: the suite cross-built with
# Debian's cross compiler and the toolchain file cmake/toolchains/$(ARCH).cmake,
# GoogleTest built from its sources for the target, and run under qemu-user
# (the Linux targets) or wine (mingw64), in build-cross-$(ARCH).  The
# gigabyte probes (label giant) and the shell scripts that run the host's
# tools (label host) are left out, and so is the copy under a lowered
# address-space limit (DeepCopyExhaustion): under qemu-user the limit binds
# the emulator, not the program.  The cross compiler, the emulator and
# GoogleTest's sources are installed (Debian packages) when missing.
ARCH ?= aarch64
CROSS_DIR ?= build-cross-$(ARCH)
# qemu-i386 (7.2) hangs in any program whose threads wait on one another
# (a two-thread program that joins does not end) and in forked children: the
# thread tests and openFileHelper's exit tests are left out of the i686 run.
CROSS_EXCLUDE_i686 := |Threads\.|OpenFileHelperEndsTheProcess|OpenFileHelperMessageIsWhole
CROSS_TESTS ?= -LE 'giant|host' -E 'DeepCopyExhaustion$(CROSS_EXCLUDE_$(ARCH))'
GTEST_SOURCE ?= /usr/src/googletest
CROSS_PACKAGES_aarch64 := g++-aarch64-linux-gnu qemu-user-static
CROSS_PACKAGES_i686 := g++-i686-linux-gnu qemu-user-static
CROSS_PACKAGES_s390x := g++-s390x-linux-gnu qemu-user-static
CROSS_PACKAGES_mingw64 := g++-mingw-w64-x86-64-posix wine wine64
CROSS_LOCALE_ORDER_s390x := --big-endian
# wine keeps its state in a prefix of the build directory's own, and one
# wine server with its services (started by wineboot, away from ctest's
# output) serves the whole run and is ended after it: a server ending
# between two tests fails the next one's start, and services started by a
# test hold its output open.  A test whose start under wine still fails is
# run once more (a failure of the library fails both runs).
CROSS_ENV_mingw64 = WINEPREFIX=$(abspath $(CROSS_DIR))/wine
CROSS_START_mingw64 := wineserver -p && wine wineboot >/dev/null 2>&1 &&
CROSS_STOP_mingw64 := wineserver -k;
CROSS_RETRY_mingw64 := --repeat until-pass:2

.PHONY: cross cross-dep

cross-dep:
	@test -f cmake/toolchains/$(ARCH).cmake || \
	  { echo "ARCH must be one of: aarch64 i686 s390x mingw64"; exit 2; }
	@missing=""; \
	for p in $(CROSS_PACKAGES_$(ARCH)) libgtest-dev locales; do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  sudo=""; [ "$$(id -u)" = 0 ] || sudo="sudo"; echo "installing:$$missing"; \
	  DEBIAN_FRONTEND=noninteractive $$sudo apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -q --no-install-recommends $$missing; \
	fi

cross: cross-dep
	cmake -S . -B $(CROSS_DIR) -DCMAKE_BUILD_TYPE=Release -DXMLPARSER_WERROR=$(WERROR) \
	  -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/toolchains/$(ARCH).cmake) \
	  -DXMLPARSER_GTEST_SOURCE=$(GTEST_SOURCE) -DXMLPARSER_BUILD_TOOLS=OFF $(CMAKE_ARGS)
	$(CROSS_ENV_$(ARCH)) cmake --build $(CROSS_DIR) -j $(JOBS)
	@# The locales the tests use (UTF-8, Latin-1), compiled for the target's
	@# C library in its byte order: the host's cannot serve a big-endian one.
	mkdir -p $(CROSS_DIR)/locales
	localedef $(CROSS_LOCALE_ORDER_$(ARCH)) -i C -f UTF-8 -c $(CROSS_DIR)/locales/C.UTF-8 || true
	localedef $(CROSS_LOCALE_ORDER_$(ARCH)) -i en_US -f ISO-8859-1 -c \
	  $(CROSS_DIR)/locales/en_US.ISO-8859-1 || true
	cd $(CROSS_DIR) && export LOCPATH=$(abspath $(CROSS_DIR))/locales $(CROSS_ENV_$(ARCH)) && \
	  $(CROSS_START_$(ARCH)) ctest --output-on-failure -j $(JOBS) $(CROSS_TESTS) $(CROSS_RETRY_$(ARCH)); \
	  status=$$?; $(CROSS_STOP_$(ARCH)) exit $$status

fuzz:
	$(MAKE) -C fuzz -j $(JOBS) all OUT=$(abspath $(FUZZ_DIR))
	$(MAKE) -C fuzz run OUT=$(abspath $(FUZZ_DIR)) FUZZ_SECONDS=$(FUZZ_SECONDS)

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# Installs into a temporary prefix and builds a consumer project against it.
install-test: build
	tests/install/install_test.sh $(BUILD_DIR)

# `make amalgamate`: the drop-in form, dist/xmlParser.h and dist/xmlRecordReader.h
# (C++11), dist/xmlParser.hpp and dist/xmlParser.cpp (C++17), generated from the sources.  Names that two
# source files keep local would meet in its one translation unit: each is
# reported and renamed within its own file's part (AMALGAMATE_ARGS=--strict
# fails instead).
DIST_DIR ?= dist
AMALGAMATE_ARGS ?=

.PHONY: amalgamate
amalgamate:
	python3 scripts/amalgamate.py --out $(DIST_DIR) $(AMALGAMATE_ARGS)

# `make docs`: the HTML API reference of the public header, with Doxygen
# (Debian's package, installed when missing), in $(DOCS_DIR)/html.  A public
# declaration without its comment fails the build.
DOCS_DIR ?= $(BUILD_DIR)/docs

.PHONY: docs
docs:
	@if ! command -v doxygen >/dev/null 2>&1; then \
	  sudo=""; [ "$$(id -u)" = 0 ] || sudo="sudo"; \
	  echo "installing: doxygen"; \
	  DEBIAN_FRONTEND=noninteractive $$sudo apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -q --no-install-recommends doxygen; \
	fi
	mkdir -p $(DOCS_DIR)
	{ cat docs/Doxyfile; echo "OUTPUT_DIRECTORY = $(DOCS_DIR)"; \
	  echo "PROJECT_NUMBER = $$(sed -n 's/^.define XMLPARSER_VERSION_[A-Z]* \([0-9]*\)$$/\1/p' include/xmlParser.h | paste -sd.)"; \
	} | doxygen -
	@echo "API reference: $(DOCS_DIR)/html/index.html"

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR) $(FUZZ_DIR) $(CLANG_DIR) $(PORTABLE_DIR) build-cross-*

# `make bench`: installs the libraries compared with (Debian packages, only
# those missing), builds the benchmark in Release, writes the corpus to
# bench/corpus and runs the comparison, then `make bench-reader`.
BENCH_DIR   ?= build-bench
BENCH_MB    ?= 20
BENCH_RUNS  ?= 7
BENCH_PEERS := libpugixml-dev libtinyxml2-dev librapidxml-dev libxml2-dev libexpat1-dev
# The benchmark's build directory, configured in Release with the benchmark
# and without the tests.
BENCH_CONFIGURE = cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DXMLPARSER_BUILD_BENCH=ON \
	  -DXMLPARSER_BUILD_TESTS=OFF -DXMLPARSER_WERROR=$(WERROR) $(CMAKE_ARGS)

.PHONY: bench bench-peers

bench-peers:
	@missing=""; \
	for p in $(BENCH_PEERS); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if command -v apt-get >/dev/null 2>&1; then \
	    sudo=""; [ "$$(id -u)" = 0 ] || sudo="sudo"; \
	    echo "installing:$$missing"; \
	    DEBIAN_FRONTEND=noninteractive $$sudo apt-get update -q && \
	    DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -q $$missing || \
	      echo "could not install:$$missing (left out of the comparison)"; \
	  else echo "no apt-get: missing$$missing are left out of the comparison"; fi; \
	fi

bench: bench-peers
	$(BENCH_CONFIGURE)
	cmake --build $(BENCH_DIR) -j $(JOBS) --target xml_bench xml_corpus
	mkdir -p bench/corpus
	$(BENCH_DIR)/bench/xml_corpus bench/corpus $(BENCH_MB)
	$(BENCH_DIR)/bench/xml_bench --runs $(BENCH_RUNS) bench/corpus
	@$(MAKE) --no-print-directory bench-reader

# `make bench-reader` (the last part of `make bench`): the record reader, our
# parseFile, libxml2's xmlTextReader and expat over one document of about
# READER_MB mebibytes (1024: 1 GiB; parseFile's tree of it takes about 7 GB)
# made of copies of the corpus's records.xml, written to $(READER_DIR); each
# engine is run READER_RUNS times, each run in a process of its own.  The
# corpus is written first when it is missing.
READER_MB   ?= 1024
READER_RUNS ?= 5
READER_DIR  ?= $(BENCH_DIR)/reader

.PHONY: bench-reader
bench-reader: bench-peers
	$(BENCH_CONFIGURE)
	cmake --build $(BENCH_DIR) -j $(JOBS) --target xml_corpus xml_record_file xml_reader_bench
	@test -f bench/corpus/records.xml || \
	  { mkdir -p bench/corpus && $(BENCH_DIR)/bench/xml_corpus bench/corpus $(BENCH_MB); }
	mkdir -p $(READER_DIR)
	$(BENCH_DIR)/bench/xml_record_file bench/corpus/records.xml $(READER_DIR)/records.xml $(READER_MB)
	$(BENCH_DIR)/bench/xml_reader_bench --runs $(READER_RUNS) $(READER_DIR)/records.xml record

# `make bench-callgrind`: instructions per byte of one parse + release and
# of one compact write, ours and pugixml's, counted by callgrind on a corpus
# of CALLGRIND_MB megabytes per document and two real documents replicated
# to that size, then of the reading of the corpus's records.xml record by
# record by each engine of `make bench-reader` (bench/callgrind.sh), written
# in $(BENCH_DIR)/callgrind.
CALLGRIND_MB ?= 3

.PHONY: bench-callgrind
bench-callgrind:
	@$(MAKE) --no-print-directory bench-peers \
	  BENCH_PEERS="libpugixml-dev libxml2-dev libexpat1-dev valgrind"
	$(BENCH_CONFIGURE)
	cmake --build $(BENCH_DIR) -j $(JOBS) --target xml_callgrind xml_corpus xml_reader_bench
	bench/callgrind.sh $(BENCH_DIR)/bench/xml_callgrind $(BENCH_DIR)/bench/xml_corpus \
	  $(BENCH_DIR)/callgrind $(CALLGRIND_MB) $(BENCH_DIR)/bench/xml_reader_bench

# `make stress-peak`: the peak memory of a parse of the hostile shapes (a
# million nested elements closed or never closed, a million <a k='v'> never
# closed, a million siblings), ours against pugixml's for the same text
# (bench/stress_peak.cpp), at STRESS_SCALE times a million repetitions.  It
# fails when a shape misses the goal (at most 1.25 times pugixml's peak).
STRESS_SCALE ?= 1

.PHONY: stress-peak
stress-peak:
	@$(MAKE) --no-print-directory bench-peers BENCH_PEERS="libpugixml-dev"
	$(BENCH_CONFIGURE)
	cmake --build $(BENCH_DIR) -j $(JOBS) --target xml_stress_peak
	$(BENCH_DIR)/bench/xml_stress_peak $(STRESS_SCALE)

# `make format` rewrites the C++ sources in the project's style
# (.clang-format); `make format-check` changes nothing and fails when a file
# differs from that style.  FORMAT_PATHS narrows both to some directories.
# clang-format is installed (Debian package) when missing.
FORMAT_PATHS ?= .
FORMAT_FILES = $(shell git ls-files -- $(FORMAT_PATHS) | grep -E '\.(cpp|h|hpp)$$')

.PHONY: format format-check clang-format-dep

clang-format-dep:
	@command -v clang-format >/dev/null 2>&1 || { \
	  sudo=""; [ "$$(id -u)" = 0 ] || sudo="sudo"; echo "installing clang-format"; \
	  DEBIAN_FRONTEND=noninteractive $$sudo apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -q clang-format; }

format: clang-format-dep
	clang-format -i $(FORMAT_FILES)

format-check: clang-format-dep
	clang-format --dry-run --Werror $(FORMAT_FILES)

# `make clang`: the whole suite built with clang++ and the stricter warnings
# (XMLPARSER_STRICT_WARNINGS), warnings as errors, in its own build
# directory.  clang is installed (Debian package) when missing.
CLANG_DIR ?= build-clang

.PHONY: clang

clang:
	@command -v clang++ >/dev/null 2>&1 || { \
	  sudo=""; [ "$$(id -u)" = 0 ] || sudo="sudo"; echo "installing clang"; \
	  DEBIAN_FRONTEND=noninteractive $$sudo apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -q clang; }
	cmake -S . -B $(CLANG_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
	  -DXMLPARSER_WERROR=ON -DXMLPARSER_STRICT_WARNINGS=ON $(CMAKE_ARGS)
	cmake --build $(CLANG_DIR) -j $(JOBS)
	cd $(CLANG_DIR) && ctest --output-on-failure -j $(JOBS)
