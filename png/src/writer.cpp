#include "png/writer.h"

#include "encoding.h"
#include "png/animation.h"

namespace png {

int bitDepthFor(size_t colours) {
    if (colours <= 2) return 1;
    if (colours <= 4) return 2;
    if (colours <= 16) return 4;
    return 8;
}

bool writePng(const Picture& picture, const RowSource& rows, const ByteSink& sink,
              std::string& error, size_t wholeFrameLimit, const Spread& spread) {
    if (picture.width == 0 || picture.height == 0 || picture.width > MaxDimension ||
        picture.height > MaxDimension) {
        error = "a picture of " + std::to_string(picture.width) + "x" +
                std::to_string(picture.height) + " pixels is beyond what PNG can hold";
        return false;
    }
    if (picture.palette.size() > 256 || picture.frames == 0) {
        error = "no such picture";
        return false;
    }
    error.clear();
    const bool truecolour = picture.palette.empty();
    const encoding::FrameLayout layout{picture.width, picture.height,
                                       truecolour ? 8 : bitDepthFor(picture.palette.size()),
                                       truecolour};
    if (!encoding::writeHeader(picture, layout.depth, sink, error)) return false;
    encoding::ChunkWriter out(sink);
    encoding::ImageDataWriter imageData(wholeFrameLimit, spread);
    const AnimationFrame region{
        0, 0, picture.width, picture.height, picture.delayNumerator, picture.delayDenominator, {}};
    for (uint32_t f = 0; f < picture.frames; ++f) {
        if (picture.frames > 1 &&
            !((f > 0 || out.animationControl(picture.frames)) && out.frameControl(region)))
            return false;
        if (!imageData.write(layout, rows, f, out, error)) return false;
    }
    return out.end();
}

}  // namespace png
