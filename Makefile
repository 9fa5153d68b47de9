# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test deps build install prelude pellux pack screenshots goldens clean

run: build
	cd pack && ../$(BUILD)/ombrel

prelude: build
	cd pack && ../$(BUILD)/prelude

pellux: build
	cd pack && ../$(BUILD)/pellux

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# Installs the programs, the pack, the man pages and the desktop files under PREFIX.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)

screenshots: build
	scripts/screenshots.sh $(BUILD)

# Renews the README's screenshots and the golden screens of tests/golden (see its README.md).
goldens: screenshots
	OMBREL_RENEW_GOLDENS=1 ctest --test-dir $(BUILD) -L golden --output-on-failure -j $(JOBS)

pack: build
	cmake --build $(BUILD) --target pack
