// The GIF decoder and picture viewer.
#pragma once

void viewGif(const char* path);
