#pragma once
// Decoding of small image files held in memory (the server card's icon) into
// 8-bit RGBA pixels. The Windows build uses the Windows Imaging Component,
// the host build stb_image.
#include <cstdint>
#include <string_view>
#include <vector>

namespace rgw::platform {

struct DecodedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

// The first frame of the image in bytes. The picture's size is read from its
// header first: one wider or taller than maxSide is refused before any pixel
// is decoded. False (out left empty) when any step fails.
bool decodeImageBytes(std::string_view bytes, int maxSide, DecodedImage& out);

}  // namespace rgw::platform
