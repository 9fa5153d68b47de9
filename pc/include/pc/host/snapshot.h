// Snapshots of the screen (the key script's `snap NAME`, --snap-at-exit): NAME.png, the scanout
// as shown, and NAME.txt, the mode, the text cells and attributes or the DAC.
#pragma once

#include <string>

#include "pc/host/screen.h"

namespace pc {

// Writes a picture as an indexed PNG through the tree's PNG writer, at the smallest bit depth
// that holds its palette (a text screen's 16 colours in 4 bits). Gives false with a reason on
// failure.
bool writePng(const std::string& path, const IndexedImage& image, std::string& error);

// The text of NAME.txt for the screen as it is now.
std::string snapshotText();

// Writes NAME.png and NAME.txt into the snapshot folder (--snap-dir, or the folder the program
// was started in). Both are written to a temporary name first and renamed.
bool writeSnapshot(const std::string& name, std::string& error);

}  // namespace pc
