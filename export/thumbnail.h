// Thumbnails as file managers show them: the picture fits a square, and tall art keeps its top.
#pragma once

#include "render.h"

namespace exporter {

// Cuts the art to the rows that fit a square as wide as its picture and sets the look to
// average it down into `size` x `size` pixels (a picture already that small stays as it is).
void fitThumbnail(DrawnArt& art, int size);

}  // namespace exporter
