// Image decoding with the Windows Imaging Component: a decoder over a stream
// on the caller's bytes, the first frame, converted to 32-bit RGBA.
#include <wincodec.h>

#include <climits>

#include "platform/image.hpp"
#include "platform/win32/handles.hpp"

namespace rgw::platform {

using win32::ComRef;

bool decodeImageBytes(std::string_view bytes, int maxSide, DecodedImage& out) {
    out = {};
    if (bytes.empty() || bytes.size() > static_cast<size_t>(UINT_MAX) || maxSide <= 0) return false;
    win32::ComScope com(COINIT_APARTMENTTHREADED);
    if (!com.usable()) return false;
    ComRef<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                factory.putVoid())))
        return false;
    ComRef<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.put()))) return false;
    // The stream reads the caller's bytes in place; they outlive every object here.
    auto* data = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    if (FAILED(stream->InitializeFromMemory(data, static_cast<DWORD>(bytes.size())))) return false;
    ComRef<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put())))
        return false;
    ComRef<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.put()))) return false;
    UINT w = 0, h = 0;
    if (FAILED(frame->GetSize(&w, &h))) return false;
    // The size comes from the header: nothing is decoded for a picture beyond the cap.
    if (w == 0 || h == 0 || w > static_cast<UINT>(maxSide) || h > static_cast<UINT>(maxSide)) return false;
    ComRef<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.put()))) return false;
    if (FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return false;
    const UINT stride = w * 4;
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * h);
    if (FAILED(converter->CopyPixels(nullptr, stride, static_cast<UINT>(pixels.size()), pixels.data()))) return false;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.rgba = std::move(pixels);
    return true;
}

}  // namespace rgw::platform
