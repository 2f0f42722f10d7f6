/*
 * Turns an Image into a JPEG file through libjpeg. The compressor is configured first, then fed a
 * single row at a time as packed RGB bytes, and the stream is checked once compression has
 * finished.
 */
#include "Jpeg.h"

#include <jpeglib.h>
#include <cstdio>

#include <memory>
#include <stdexcept>
#include <vector>

namespace mediagen {

void WriteJpeg(const std::string& Path, const Image& Picture, int Quality) {
  // The deleter closes the file on a throw as well as on return.
  std::unique_ptr<FILE, int (*)(FILE*)> File(std::fopen(Path.c_str(), "wb"), &std::fclose);
  if (!File) throw std::runtime_error("cannot write " + Path);
  jpeg_compress_struct Info{};
  jpeg_error_mgr Errors{};
  Info.err = jpeg_std_error(&Errors);
  jpeg_create_compress(&Info);
  jpeg_stdio_dest(&Info, File.get());
  Info.image_width = JDIMENSION(Picture.Width);
  Info.image_height = JDIMENSION(Picture.Height);
  Info.input_components = 3;
  Info.in_color_space = JCS_RGB;
  // Needs in_color_space already set, since it picks the component layout and default sampling
  // from it; the sampling loop below must follow, or its factors would be overwritten.
  jpeg_set_defaults(&Info);
  jpeg_set_quality(&Info, Quality, TRUE);
  // Full-resolution colour: halving the chroma smears coloured edges over the 16-pixel
  // blocks of a subsampled picture, which shows once the game stretches it.
  for (int C = 0; C < Info.num_components; ++C) {
    Info.comp_info[C].h_samp_factor = 1;
    Info.comp_info[C].v_samp_factor = 1;
  }
  jpeg_start_compress(&Info, TRUE);
  std::vector<JSAMPLE> Row(size_t(Picture.Width) * 3);
  for (int Y = 0; Y < Picture.Height; ++Y) {
    for (int X = 0; X < Picture.Width; ++X) {
      // Alpha under 128 becomes 0, hence black; 0xffcc3430 gives the bytes cc, 34, 30.
      const uint32_t V = (Picture.At(X, Y) >> 24) >= 128 ? Picture.At(X, Y) : 0;
      Row[size_t(X) * 3] = JSAMPLE(V >> 16);
      Row[size_t(X) * 3 + 1] = JSAMPLE(V >> 8);
      Row[size_t(X) * 3 + 2] = JSAMPLE(V);
    }
    JSAMPROW RowPointer = Row.data();
    jpeg_write_scanlines(&Info, &RowPointer, 1);
  }
  jpeg_finish_compress(&Info);
  jpeg_destroy_compress(&Info);
  if (std::ferror(File.get())) throw std::runtime_error("cannot write " + Path);
}

}  // namespace mediagen
