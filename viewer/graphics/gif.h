// The GIF decoder and picture viewer.
#pragma once

#include <cstdint>

#include "graphics/gif_data.h"

void viewGif(const char* path);

// Reads the source from its start and shows its images, each until a key, then returns to
// the text mode.
GifResult readGif();
// Reads past one extension block; its introducer has been read.
void skipExtension();
// Decodes the image data that follows and sends each finished row to gifRowSink.
GifResult decodeImage(uint16_t minCodeSize);
// Copies imageInfo.width pixels of a finished row to row y of the screen.
void putPictureRow(const uint8_t* row, uint16_t y);

// Where decodeImage sends finished rows: putPictureRow, unless a tool looks at them itself.
using GifRowSink = void (*)(const uint8_t* row, uint16_t y);
extern GifRowSink gifRowSink;
