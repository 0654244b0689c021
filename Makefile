# The two commands a newcomer needs:
#   make run [FILE=some.mp4]   install what is missing, build, play (the sample when no FILE)
#   make check                 install what is missing, build, run every test
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run check deps build player soak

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

# The soak (tests/media/SoakTest.cpp): the sample played to its end and
# restarted 200 times through the real engine at 100 times its speed, with the
# resident memory checked; over two minutes, so the suite skips it and this
# target runs it.
soak: build
	@CORVELLE_SOAK=1 ./$(BUILD)/corvelle_tests --gtest_filter='Soak.*'
