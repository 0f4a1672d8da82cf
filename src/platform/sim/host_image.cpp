// The host build's image decoder: Debian's stb_image, from memory only.
#include <climits>

#include "platform/image.hpp"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace rgw::platform {

namespace {

// Owns the buffer stb_image allocates, so it is freed on each way out, even when the copy into out
// throws. Freeing null does nothing.
struct StbPixels {
    stbi_uc* p = nullptr;
    ~StbPixels() { stbi_image_free(p); }
};

}  // namespace

bool decodeImageBytes(std::string_view bytes, int maxSide, DecodedImage& out) {
    out = {};
    // stb_image takes the length as an int, so the size is checked before the cast below.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX) || maxSide <= 0) return false;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // The header alone gives the size, so an image over maxSide is refused before memory is spent
    // on its pixels.
    if (!stbi_info_from_memory(data, length, &w, &h, &channels)) return false;
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) return false;
    StbPixels pixels;
    // The 4 asks for RGBA whatever the file holds; channels receives the file's own count and is
    // not used for the copy.
    pixels.p = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
    if (!pixels.p || w <= 0 || h <= 0 || w > maxSide || h > maxSide) return false;
    out.width = w;
    out.height = h;
    // Four bytes a pixel: 2 by 3 gives 24. Widening before multiplying keeps the product out of
    // int range limits.
    out.rgba.assign(pixels.p, pixels.p + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    return true;
}

}  // namespace rgw::platform
