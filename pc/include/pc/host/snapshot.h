// Snapshots of the screen (the key script's `snap NAME`, --snap-at-exit): NAME.png, the scanout
// as shown, and NAME.txt, the mode, the text cells and attributes or the DAC.
#pragma once

#include <string>

#include "pc/host/screen.h"

namespace pc {

// Writes an image as a PNG through the tree's PNG writer: indexed at the smallest depth that
// holds its colours when it has at most 256 (every picture of the scanout), else 8-bit RGB.
// Gives false with a reason on failure.
bool writePng(const std::string& path, const Image& image, std::string& error);

// The text of NAME.txt for the screen as it is now.
std::string snapshotText();

// Writes NAME.png and NAME.txt into the snapshot folder (--snap-dir, or the folder the program
// was started in). Both are written to a temporary name first and renamed.
bool writeSnapshot(const std::string& name, std::string& error);

}  // namespace pc
