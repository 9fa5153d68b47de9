// Whether two PNG files show the same pixels, whatever their encoding: exit status 0 when
// they do, 1 when they are of one size but some pixels differ, 2 when their sizes differ, 3
// when one cannot be read. For versus-ansilove.sh, which compares the bytes of pictures only
// where both tools drew pictures of one size.
#include <spng.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

struct Pixels {
    bool ok = false;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Pixels decode(const char* path) {
    Pixels p;
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    spng_ihdr ihdr{};
    size_t size = 0;
    if (!ctx || spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0 ||
        spng_get_ihdr(ctx.get(), &ihdr) != 0 ||
        spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &size) != 0)
        return p;
    p.rgb.resize(size);
    p.ok = spng_decode_image(ctx.get(), p.rgb.data(), size, SPNG_FMT_RGB8, 0) == 0;
    p.width = ihdr.width;
    p.height = ihdr.height;
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: same-pixels A.png B.png\n");
        return 3;
    }
    const Pixels a = decode(argv[1]), b = decode(argv[2]);
    if (!a.ok || !b.ok) return 3;
    if (a.width != b.width || a.height != b.height) return 2;
    return a.rgb == b.rgb ? 0 : 1;
}
