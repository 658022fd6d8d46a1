/*
 * Encodes a cairo surface in memory as PNG through cairo's stream writer, or as JPEG through
 * libjpeg one scanline at a time; the caller keeps the surface.
 */
#include "image_encoder.hpp"

#include <jpeglib.h>
#include <cstdio>

#include <stdexcept>
#include <vector>

namespace {

// Cairo delivers the PNG in pieces, so each call appends to the string passed as closure.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string ImageEncoder::png(cairo_surface_t* surface) {
    std::string bytes;
    if (cairo_surface_write_to_png_stream(surface, appendToString, &bytes) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("PNG encoding failed");
    return bytes;
}

std::string ImageEncoder::jpeg(cairo_surface_t* surface, int quality) {
    // Pending drawing must be flushed before the pixels are read directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);

    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates and grows its own with malloc, hence the free()
    // below.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);

    // Cairo stores premultiplied native-endian ARGB, so its colour channels already are the picture over
    // black.
    std::vector<unsigned char> row(width * 3);
    while (info.next_scanline < info.image_height) {
        // Rows are found by stride, in bytes, which may exceed width * 4.
        const uint32_t* pixels = reinterpret_cast<const uint32_t*>(data + info.next_scanline * stride);
        for (int x = 0; x < width; ++x) {
            // Pixel 0x80402010 gives 0x40, 0x20, 0x10; alpha is dropped.
            row[x * 3 + 0] = (pixels[x] >> 16) & 0xff;
            row[x * 3 + 1] = (pixels[x] >> 8) & 0xff;
            row[x * 3 + 2] = pixels[x] & 0xff;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Buffer and size are final only after jpeg_finish_compress().
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    free(buffer);
    return bytes;
}
