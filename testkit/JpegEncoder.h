// JPEG files made in code, for the tests and the fuzzers' seed corpus: any size, colour
// space, scan script or coding, with the samples painted by a callback.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>  // after <cstdio>: it uses FILE and size_t without including them

namespace testkit {

struct TJpegSpec {
  int Width = 16;
  int Height = 16;
  J_COLOR_SPACE Space = JCS_RGB;
  int Components = 3;
  bool Progressive = false;
  bool Arithmetic = false;
  int Restart = 0;         // in MCU rows; 0: none
  bool Subsample = false;  // off by default: colours stay exact
  int Quality = 100;
  // Writes the Components samples of pixel (X, Y).
  std::function<void(int X, int Y, uint8_t* Sample)> Paint;
  std::vector<jpeg_scan_info> Scans;  // a custom scan script when not empty
};

inline std::vector<uint8_t> EncodeJpeg(const TJpegSpec& S) {
  jpeg_compress_struct C;
  jpeg_error_mgr Err;
  C.err = jpeg_std_error(&Err);
  jpeg_create_compress(&C);
  unsigned char* Out = nullptr;
  unsigned long OutSize = 0;
  jpeg_mem_dest(&C, &Out, &OutSize);
  C.image_width = JDIMENSION(S.Width);
  C.image_height = JDIMENSION(S.Height);
  C.input_components = S.Components;
  C.in_color_space = S.Space;
  jpeg_set_defaults(&C);
  jpeg_set_quality(&C, S.Quality, TRUE);
  if (!S.Subsample) {
    for (int I = 0; I < C.num_components; ++I)
      C.comp_info[I].h_samp_factor = C.comp_info[I].v_samp_factor = 1;
  }
  if (S.Progressive) jpeg_simple_progression(&C);
  if (!S.Scans.empty()) {
    C.scan_info = S.Scans.data();
    C.num_scans = int(S.Scans.size());
  }
  C.arith_code = S.Arithmetic ? TRUE : FALSE;
  C.restart_interval = JDIMENSION(S.Restart);
  jpeg_start_compress(&C, TRUE);
  std::vector<uint8_t> Row(size_t(S.Width) * size_t(S.Components));
  while (C.next_scanline < C.image_height) {
    for (int X = 0; X < S.Width; ++X)
      S.Paint(X, int(C.next_scanline), &Row[size_t(X) * size_t(S.Components)]);
    JSAMPROW Rows[] = {Row.data()};
    jpeg_write_scanlines(&C, Rows, 1);
  }
  jpeg_finish_compress(&C);
  jpeg_destroy_compress(&C);
  std::vector<uint8_t> Result(Out, Out + OutSize);
  std::free(Out);
  return Result;
}

}  // namespace testkit
