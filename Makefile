# SPDX-License-Identifier: GPL-2.0-or-later
# The two commands a newcomer needs:
#   make run [FILE=some.mp4]   install what is missing, build, play (the sample when no FILE)
#   make check                 install what is missing, build, run every test
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run check deps build player check-asan fuzz soak bench deb deb-chroot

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
# options, e.g. ASAN_TESTS='-E RealWindow'.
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
# about 18 minutes; installs what it needs besides the build's own packages.
bench: deps $(BUILD)/CMakeCache.txt
	@bash bench/run

# The Debian package (debian/), built from a copy of the working tree (the
# tracked files and new ones not ignored) in $(DEB_BUILD), where the .deb
# lands, with the build's tests run inside the package build; then lintian,
# which must report no error and no warning. DEB_BUILD_OPTIONS=nocheck
# leaves the tests out. DEB_USER=NAME, with make run as root, builds it as
# that ordinary user, as Debian's build daemons do (the tests that need root
# then skip); $(DEB_BUILD) and the folders above it must be open to that
# user.
DEB_BUILD ?= build-deb
DEB_USER ?=
SOURCE_COPY = git ls-files -z --cached --others --exclude-standard | \
  tar -c --null --ignore-failed-read -T - | tar -x -C

deb:
	@bash scripts/deps debhelper dpkg-dev lintian
	@rm -rf $(DEB_BUILD) && mkdir -p $(DEB_BUILD)/corvelle-player
	@$(SOURCE_COPY) $(DEB_BUILD)/corvelle-player
ifneq ($(DEB_USER),)
	@chown -R $(DEB_USER): $(DEB_BUILD)
	@cd $(DEB_BUILD)/corvelle-player && setpriv --reuid=$(DEB_USER) --regid=$(DEB_USER) --init-groups \
	  env -u HOME -u XDG_RUNTIME_DIR HOME=$$(getent passwd $(DEB_USER) | cut -d: -f6) \
	  dpkg-buildpackage -b -us -uc -j$(JOBS)
else
	@cd $(DEB_BUILD)/corvelle-player && dpkg-buildpackage -b -us -uc -j$(JOBS)
endif
	@lintian --fail-on error,warning --display-info $(DEB_BUILD)/*.changes

# The same package built once in a clean Debian 12 made for the purpose from
# Debian's packages alone (mmdebstrap; needs root and Debian's package
# registry): only Build-Depends are installed, and an ordinary user builds
# it with the tests. The .deb and its .buildinfo land in $(DEB_CHROOT_BUILD);
# the chroot is thrown away. About 20 minutes on 2 shared cores.
DEB_CHROOT_BUILD ?= build-deb-chroot
DEB_CHROOT_SUITE ?= bookworm
DEB_CHROOT_MIRROR ?= http://deb.debian.org/debian

deb-chroot:
	@bash scripts/deps mmdebstrap lintian
	@rm -rf $(DEB_CHROOT_BUILD) && mkdir -p $(DEB_CHROOT_BUILD)/corvelle-player
	@$(SOURCE_COPY) $(DEB_CHROOT_BUILD)/corvelle-player
	@mmdebstrap --mode=root --variant=buildd --quiet \
	  --customize-hook='mkdir -p "$$1/build/out"' \
	  --customize-hook='copy-in $(DEB_CHROOT_BUILD)/corvelle-player /build' \
	  --customize-hook='chroot "$$1" env DEBIAN_FRONTEND=noninteractive apt-get -y -q build-dep /build/corvelle-player' \
	  --customize-hook='chroot "$$1" useradd --create-home builder' \
	  --customize-hook='chroot "$$1" chown -R builder: /build' \
	  --customize-hook='chroot "$$1" setpriv --reuid=builder --regid=builder --init-groups env HOME=/home/builder \
	    sh -c "cd /build/corvelle-player && dpkg-buildpackage -b -us -uc -j$(JOBS) && mv ../*.deb ../*.buildinfo ../*.changes ../out/"' \
	  --customize-hook='sync-out /build/out $(DEB_CHROOT_BUILD)' \
	  $(DEB_CHROOT_SUITE) /dev/null $(DEB_CHROOT_MIRROR)
	@chown -R $$(id -u):$$(id -g) $(DEB_CHROOT_BUILD)
	@lintian --fail-on error,warning --display-info $(DEB_CHROOT_BUILD)/*.changes
