// A fresh headless machine for each test, with a folder of its own for the files it reads
// (drive C:) and the snapshots its key script takes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gif_recipes.h"
#include "graphics/gif.h"
#include "snapshot_reader.h"

class GifMachineTest : public ::testing::Test {
  protected:
    void TearDown() override;

    // Boots with the given layer options; the VESA presence is detected as at start.
    void boot(const std::vector<std::string>& options = {});
    void writeFile(const std::string& dosName, const gifrecipe::Bytes& bytes);
    // For each of `pictures` key waits: wait until idle, snapshot "pK", press `key`.
    static std::string pictureKeys(int pictures, const std::string& key = "Enter");

    // Runs readGif over the bytes with `keys` as the key script. A wait for a key beyond the
    // script ends the run (the machine's exit) and fails the test.
    GifResult readBytes(const gifrecipe::Bytes& bytes, const std::string& keys);

    testsupport::Snapshot snap(const std::string& name) const;
    // The snapshots p0, p1, ... that were taken, in order.
    std::vector<testsupport::Snapshot> pictures() const;

    std::filesystem::path dir_;
    gifrecipe::Bytes bytes_;
};
