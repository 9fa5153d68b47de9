#include "png/animation.h"

#include <cstring>

#include "encoding.h"

namespace png {

bool writeAnimation(const Animation& a, const ByteSink& sink, std::string& error) {
    if (a.frames.empty() || a.palette.empty() || a.palette.size() > 256 || a.width == 0 ||
        a.height == 0 || a.width > MaxDimension || a.height > MaxDimension) {
        error = "no animation to write";
        return false;
    }
    const AnimationFrame& first = a.frames.front();
    if (first.x != 0 || first.y != 0 || first.width != a.width || first.height != a.height) {
        error = "the first frame of an animation covers the picture";
        return false;
    }
    for (size_t i = 0; i < a.frames.size(); ++i) {
        const AnimationFrame& f = a.frames[i];
        if (f.width == 0 || f.height == 0 || f.x + uint64_t(f.width) > a.width ||
            f.y + uint64_t(f.height) > a.height ||
            f.pixels.size() != size_t(f.width) * size_t(f.height)) {
            error = "frame " + std::to_string(i) + " lies outside the picture";
            return false;
        }
    }
    error.clear();
    Picture picture;
    picture.width = a.width;
    picture.height = a.height;
    picture.palette = a.palette;
    const int depth = bitDepthFor(a.palette.size());
    if (!encoding::writeHeader(picture, depth, sink, error)) return false;
    encoding::ChunkWriter out(sink);
    if (!out.animationControl(uint32_t(a.frames.size()))) return false;
    const RowSource rows = [&a](uint32_t frame, uint32_t row, uint8_t* pixels) {
        const AnimationFrame& f = a.frames[frame];
        std::memcpy(pixels, f.pixels.data() + size_t(row) * f.width, f.width);
    };
    encoding::ImageDataWriter imageData;
    for (uint32_t i = 0; i < a.frames.size(); ++i) {
        const AnimationFrame& f = a.frames[i];
        if (!out.frameControl(f) ||
            !imageData.write({f.width, f.height, depth, false}, rows, i, out, error))
            return false;
    }
    return out.end();
}

}  // namespace png
