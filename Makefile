# The two commands a newcomer needs:
#   make run [FILE=some.mp4]   install what is missing, build, play (the sample when no FILE)
#   make check                 install what is missing, build, run every test
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run check deps build player check-asan fuzz soak bench deb

deps:
	@bash scripts/deps

$(BUILD)/CMakeCache.txt:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: deps $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS)

# The program and its sample only, without the tests.
player: deps $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target CorvellePlayer sample

run: player
ifdef FILE
	./$(BUILD)/CorvellePlayer "$(FILE)"
else
	cd $(BUILD) && ./CorvellePlayer
endif

# The tests that need a display start their own X servers (Xvfb) at the
# screen sizes they test.
check: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite again, built with AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer (CORVELLE_SANITIZE) in its own build folder; the player the
# tests start is the sanitized one. ASAN_TESTS narrows the run with ctest's own
# options, e.g. ASAN_TESTS='-E ^RealWindow'.
ASAN_BUILD ?= build-asan
ASAN_TESTS ?=

check-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVELLE_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) $(ASAN_TESTS)

# The media-open path (tests/fuzz/) under libFuzzer with both sanitizers,
# built with clang in its own build folder and run on FUZZ_RUNS inputs grown
# from tiny clips that ffmpeg makes; no input may take 15 s. Crashes, hangs
# and leaks land in $(FUZZ_BUILD)/artifacts/. Not part of `make check`.
FUZZ_BUILD ?= build-fuzz
FUZZ_RUNS ?= 1500

fuzz:
	@bash scripts/deps clang-14 libclang-rt-14-dev
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DCORVELLE_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target MediaOpenFuzzer
	@bash tests/fuzz/make-seeds ffmpeg $(FUZZ_BUILD)/seeds
	@mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/artifacts
	@$(FUZZ_BUILD)/MediaOpenFuzzer -runs=$(FUZZ_RUNS) -timeout=15 -max_len=16384 \
	  -artifact_prefix=$(FUZZ_BUILD)/artifacts/ $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/seeds

# The soak (tests/media/SoakTest.cpp): the sample played to its end and
# restarted 200 times through the real engine at 100 times its speed, with the
# resident memory checked; over two minutes, so the suite skips it and this
# target runs it.
soak: build
	@CORVELLE_SOAK=1 ./$(BUILD)/corvelle_tests --gtest_filter='Soak.*'

# The performance comparison with the reference players (README.md, Performance):
# about 8 minutes; installs what it needs besides the build's own packages.
bench: deps $(BUILD)/CMakeCache.txt
	@bash bench/run

# The Debian package (debian/), built from a copy of the working tree (the
# tracked files and new ones not ignored) in $(DEB_BUILD), where the .deb
# lands, with the build's tests run inside the package build; then lintian,
# which must report no error and no warning. DEB_BUILD_OPTIONS=nocheck
# leaves the tests out.
DEB_BUILD ?= build-deb

deb:
	@bash scripts/deps debhelper dpkg-dev lintian
	@rm -rf $(DEB_BUILD) && mkdir -p $(DEB_BUILD)/corvelle-player
	@git ls-files -z --cached --others --exclude-standard | \
	  tar -c --null --ignore-failed-read -T - | tar -x -C $(DEB_BUILD)/corvelle-player
	@cd $(DEB_BUILD)/corvelle-player && dpkg-buildpackage -b -us -uc -j$(JOBS)
	@lintian --fail-on error,warning --display-info $(DEB_BUILD)/*.changes
