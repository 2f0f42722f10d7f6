/*
 * Copies, colour-keys, blends and stretches rows of pixels through Active, a table of function
 * pointers filled during static initialisation and replaced as a whole by UsePath. The public row
 * functions only forward to that table. In the key, blend and stretch kernels the vector loop
 * takes whole groups of pixels and passes the leftover to a narrower kernel, ending in the
 * portable one, so the arithmetic must agree bit for bit between them. Streamed rows are not
 * fenced one by one: the caller runs StreamFence after its last row. Active is a plain global
 * without a lock, so UsePath must not run while another thread draws.
 */
#include "platform/canvas/Blit.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define WV_X86 1
#endif

namespace platform::blit {

namespace {

// (A * B) / 255, rounded; exact for A, B <= 255 and the reference of every vector path.
inline uint32_t Mul255(uint32_t A, uint32_t B) {
  // The added 128 rounds, and adding T >> 8 turns a division by 256 into one by 255. For 100 *
  // 128, T is 12928, T >> 8 is 50, and 12978 >> 8 gives 50 (exactly 50.2).
  const uint32_t T = A * B + 128;
  return (T + (T >> 8)) >> 8;
}

inline TPixel BlendPixel(TPixel D, TPixel S, uint32_t K, bool PerPixel) {
  // K scales the source's alpha as well as its colours, so the destination's weight falls by the
  // scaled alpha. With alpha 200, K = 128 and a source channel of 200 over 100, A is 100 and the
  // channel becomes 100 + Mul255(100, 155) = 161.
  const uint32_t A = PerPixel ? Mul255(S >> 24, K) : K;
  TPixel Out = 0;
  for (int Shift = 0; Shift < 32; Shift += 8) {
    const uint32_t Sc = (S >> Shift) & 0xFF;
    const uint32_t Dc = (D >> Shift) & 0xFF;
    const uint32_t Sum = Mul255(Sc, K) + Mul255(Dc, 255 - A);
    // The sum passes 255 only when a channel exceeds its pixel's alpha: 255 with alpha 0 over 255
    // at K = 255 makes 510, which would spill into the next channel if it were not clamped.
    Out |= (Sum < 255 ? Sum : 255) << Shift;
  }
  return Out;
}

// ---------------------------------------------------------------------------
// Portable

void KeyRowPortable(TPixel* Dest, const TPixel* Src, int Count, TPixel KeyRgb) {
  for (int I = 0; I < Count; ++I) {
    // KeyRgb must have a zero top byte: the masked source never has one set, so a key with alpha
    // bits would match nothing.
    if ((Src[I] & 0x00FFFFFFu) != KeyRgb) Dest[I] = Src[I];
  }
}

void BlendRowPortable(TPixel* Dest, const TPixel* Src, int Count, uint32_t K, bool PerPixel) {
  const bool Opaque = PerPixel && K == 255;
  for (int I = 0; I < Count; ++I) {
    const TPixel S = Src[I];
    // Only a per-pixel blend may skip zero: under a constant K a zero pixel still darkens the
    // destination.
    if (PerPixel && S == 0) continue;  // a cleared key pixel leaves the destination as it is
    if (Opaque && (S >> 24) == 255) {
      Dest[I] = S;  // A = 255, k = 1: the source itself
      continue;
    }
    Dest[I] = BlendPixel(Dest[I], S, K, PerPixel);
  }
}

void StreamRowPortable(TPixel* Dest, const TPixel* Src, int Count) {
  // The rows must not overlap, and Count must not be negative, since the cast would turn it into a
  // huge size.
  std::memcpy(Dest, Src, size_t(Count) * sizeof(TPixel));
}

// Plain stores need no fence; the empty function lets StreamFence call through the table without a
// test.
void FencePortable() {}

// SrcWidth goes unused because only mapped pixels are read; it is there to fit the table's
// signature.
void StretchRowPortable(TPixel* Dest, const TPixel* Src, int /*SrcWidth*/, const int* XMap,
                        int Count) {
  for (int I = 0; I < Count; ++I) Dest[I] = Src[XMap[I]];
}

#ifdef WV_X86

// Rows shorter than this stay in the cache: they are small sprites, soon blended over.
constexpr int kStreamMinPixels = 256;

// ---------------------------------------------------------------------------
// SSE2: four pixels at a time, channels widened to 16 bits.

__attribute__((target("sse2"))) inline __m128i Mul255x8(__m128i A, __m128i B) {
  // The largest case just fits an unsigned 16-bit lane: 255 * 255 + 128 = 65153, and adding its
  // own 254 gives 65407. Hence the logical shifts, as a signed one would smear the top bit.
  const __m128i T = _mm_add_epi16(_mm_mullo_epi16(A, B), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(T, _mm_srli_epi16(T, 8)), 8);
}

// Two pixels of 16-bit channels, blended; the alpha lane is broadcast with shuffles.
__attribute__((target("sse2"))) inline __m128i Blend2(__m128i S, __m128i D, __m128i K,
                                                      bool PerPixel) {
  __m128i A = K;
  if (PerPixel) {
    // Alpha is the top byte, so it sits in lane 3 of each pixel's four. The low shuffle copies it
    // over the first pixel, the high one over the second.
    const __m128i SA = _mm_shufflehi_epi16(_mm_shufflelo_epi16(S, 0xFF), 0xFF);
    A = Mul255x8(SA, K);
  }
  const __m128i Inv = _mm_sub_epi16(_mm_set1_epi16(255), A);
  // Lanes may reach 510 here; the caller's saturating pack clamps them.
  return _mm_add_epi16(Mul255x8(S, K), Mul255x8(D, Inv));
}

__attribute__((target("sse2"))) void KeyRowSse2(TPixel* Dest, const TPixel* Src, int Count,
                                                TPixel KeyRgb) {
  const __m128i Rgb = _mm_set1_epi32(0x00FFFFFF);
  const __m128i Key = _mm_set1_epi32(int(KeyRgb));
  int I = 0;
  for (; I + 4 <= Count; I += 4) {
    const __m128i S = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + I));
    const __m128i IsKey = _mm_cmpeq_epi32(_mm_and_si128(S, Rgb), Key);
    // Four mask bits stand for one pixel: if only the second matches the key, Mask is 0x00F0. The
    // two uniform cases below avoid reading the destination.
    const int Mask = _mm_movemask_epi8(IsKey);
    if (Mask == 0xFFFF) continue;
    __m128i* DP = reinterpret_cast<__m128i*>(Dest + I);
    if (Mask == 0) {
      _mm_storeu_si128(DP, S);
      continue;
    }
    const __m128i D = _mm_loadu_si128(DP);
    // Keyed pixels are written back with the value just read, so the store covers all four pixels
    // even where nothing changes.
    _mm_storeu_si128(DP, _mm_or_si128(_mm_and_si128(IsKey, D), _mm_andnot_si128(IsKey, S)));
  }
  // At most three pixels remain: with Count = 10 the loop stops at I = 8 and two go to the
  // portable kernel.
  KeyRowPortable(Dest + I, Src + I, Count - I, KeyRgb);
}

__attribute__((target("sse2"))) void BlendRowSse2(TPixel* Dest, const TPixel* Src, int Count,
                                                  uint32_t K, bool PerPixel) {
  const bool Opaque = PerPixel && K == 255;
  const __m128i Zero = _mm_setzero_si128();
  const __m128i Alpha = _mm_set1_epi32(int(0xFF000000u));
  // K must lie in 0..255; a larger value would break the 16-bit bounds of Mul255x8 and make 255 -
  // A wrap.
  const __m128i KK = _mm_set1_epi16(short(K));
  int I = 0;
  for (; I + 4 <= Count; I += 4) {
    const __m128i S = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + I));
    __m128i* DP = reinterpret_cast<__m128i*>(Dest + I);
    if (PerPixel) {
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(S, Zero)) == 0xFFFF) continue;
      if (Opaque && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(S, Alpha), Alpha)) == 0xFFFF) {
        _mm_storeu_si128(DP, S);
        continue;
      }
    }
    // A zero source pixel blends to the destination exactly (A = 0, Mul255(D, 255) = D).
    const __m128i D = _mm_loadu_si128(DP);
    const __m128i Lo = Blend2(_mm_unpacklo_epi8(S, Zero), _mm_unpacklo_epi8(D, Zero), KK, PerPixel);
    const __m128i Hi = Blend2(_mm_unpackhi_epi8(S, Zero), _mm_unpackhi_epi8(D, Zero), KK, PerPixel);
    // Unsigned saturation does the work of the clamp in BlendPixel.
    _mm_storeu_si128(DP, _mm_packus_epi16(Lo, Hi));
  }
  BlendRowPortable(Dest + I, Src + I, Count - I, K, PerPixel);
}

__attribute__((target("sse2"))) void StreamRowSse2(TPixel* Dest, const TPixel* Src, int Count) {
  if (Count < kStreamMinPixels) {
    StreamRowPortable(Dest, Src, Count);
    return;
  }
  int I = 0;
  // Streaming stores fault on an address that is not a multiple of 16, so single pixels are copied
  // up to the first aligned one: three of them when Dest ends in 0x4. The source may stay
  // unaligned.
  for (; I < Count && (reinterpret_cast<uintptr_t>(Dest + I) & 15) != 0; ++I) Dest[I] = Src[I];
  for (; I + 16 <= Count; I += 16) {
    for (int J = 0; J < 16; J += 4) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(Dest + I + J),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + I + J)));
    }
  }
  for (; I < Count; ++I) Dest[I] = Src[I];
}

__attribute__((target("sse2"))) void FenceSse2() {
  // Streaming stores are weakly ordered; this makes the earlier ones visible before any store that
  // follows.
  _mm_sfence();
}

// ---------------------------------------------------------------------------
// AVX2: eight pixels at a time.

__attribute__((target("avx2"))) inline __m256i Mul255x16(__m256i A, __m256i B) {
  const __m256i T = _mm256_add_epi16(_mm256_mullo_epi16(A, B), _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(T, _mm256_srli_epi16(T, 8)), 8);
}

__attribute__((target("avx2"))) inline __m256i Blend4(__m256i S, __m256i D, __m256i K,
                                                      bool PerPixel) {
  __m256i A = K;
  if (PerPixel) {
    // These shuffles act within each 128-bit half, so all four pixels get their own alpha.
    const __m256i SA = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(S, 0xFF), 0xFF);
    A = Mul255x16(SA, K);
  }
  const __m256i Inv = _mm256_sub_epi16(_mm256_set1_epi16(255), A);
  return _mm256_add_epi16(Mul255x16(S, K), Mul255x16(D, Inv));
}

__attribute__((target("avx2"))) void KeyRowAvx2(TPixel* Dest, const TPixel* Src, int Count,
                                                TPixel KeyRgb) {
  const __m256i Rgb = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i Key = _mm256_set1_epi32(int(KeyRgb));
  int I = 0;
  for (; I + 8 <= Count; I += 8) {
    const __m256i S = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src + I));
    const __m256i IsKey = _mm256_cmpeq_epi32(_mm256_and_si256(S, Rgb), Key);
    const int Mask = _mm256_movemask_epi8(IsKey);
    // All 32 mask bits set read as -1 in an int.
    if (Mask == -1) continue;
    __m256i* DP = reinterpret_cast<__m256i*>(Dest + I);
    if (Mask == 0) {
      _mm256_storeu_si256(DP, S);
      continue;
    }
    _mm256_storeu_si256(DP, _mm256_blendv_epi8(S, _mm256_loadu_si256(DP), IsKey));
  }
  // GCC emits no vzeroupper before this tail call; without it every legacy-SSE instruction
  // of the tail paid for the dirty upper halves (the menu's frame took three times as long).
  _mm256_zeroupper();
  // Up to seven pixels remain. With Count = 15, eight are done here, four by SSE2 and three by the
  // portable loop.
  KeyRowSse2(Dest + I, Src + I, Count - I, KeyRgb);
}

__attribute__((target("avx2"))) void BlendRowAvx2(TPixel* Dest, const TPixel* Src, int Count,
                                                  uint32_t K, bool PerPixel) {
  const bool Opaque = PerPixel && K == 255;
  const __m256i Zero = _mm256_setzero_si256();
  const __m256i Alpha = _mm256_set1_epi32(int(0xFF000000u));
  const __m256i KK = _mm256_set1_epi16(short(K));
  int I = 0;
  for (; I + 8 <= Count; I += 8) {
    const __m256i S = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src + I));
    __m256i* DP = reinterpret_cast<__m256i*>(Dest + I);
    if (PerPixel) {
      if (_mm256_testz_si256(S, S)) continue;
      if (Opaque &&
          _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(S, Alpha), Alpha)) == -1) {
        _mm256_storeu_si256(DP, S);
        continue;
      }
    }
    const __m256i D = _mm256_loadu_si256(DP);
    // The unpacks work within each 128-bit half, and so does the pack: the order holds.
    const __m256i Lo =
        Blend4(_mm256_unpacklo_epi8(S, Zero), _mm256_unpacklo_epi8(D, Zero), KK, PerPixel);
    const __m256i Hi =
        Blend4(_mm256_unpackhi_epi8(S, Zero), _mm256_unpackhi_epi8(D, Zero), KK, PerPixel);
    // Lo holds pixels 0, 1, 4, 5 and Hi holds 2, 3, 6, 7; packing by halves puts them back as 0 to
    // 7.
    _mm256_storeu_si256(DP, _mm256_packus_epi16(Lo, Hi));
  }
  _mm256_zeroupper();  // as in KeyRowAvx2
  BlendRowSse2(Dest + I, Src + I, Count - I, K, PerPixel);
}

__attribute__((target("avx2"))) void StreamRowAvx2(TPixel* Dest, const TPixel* Src, int Count) {
  if (Count < kStreamMinPixels) {
    StreamRowPortable(Dest, Src, Count);
    return;
  }
  int I = 0;
  // The 32-byte stores need 32-byte alignment, which takes up to seven single pixels to reach.
  for (; I < Count && (reinterpret_cast<uintptr_t>(Dest + I) & 31) != 0; ++I) Dest[I] = Src[I];
  for (; I + 16 <= Count; I += 16) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(Dest + I),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src + I)));
    _mm256_stream_si256(reinterpret_cast<__m256i*>(Dest + I + 8),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src + I + 8)));
  }
  for (; I < Count; ++I) Dest[I] = Src[I];
}

// Enlarging, eight destination pixels come from at most eight neighbouring source pixels:
// one load and one permute replace eight scalar reads.
__attribute__((target("avx2"))) void StretchRowAvx2(TPixel* Dest, const TPixel* Src, int SrcWidth,
                                                    const int* XMap, int Count) {
  int I = 0;
  for (; I + 8 <= Count; I += 8) {
    const int Base = XMap[I];
    // As XMap rises, the last entry has the largest offset. Halving a row gives 0, 2, ... 14, too
    // wide for one load. The second test keeps the load inside the row: with SrcWidth = 10 and
    // Base = 3 it would read up to pixel 10, one too far.
    if (XMap[I + 7] - Base >= 8 || Base + 8 > SrcWidth) {
      for (int J = 0; J < 8; ++J) Dest[I + J] = Src[XMap[I + J]];
      continue;
    }
    // Offsets must be 0 to 7, as the permute looks only at their low three bits. A map of 5, 5, 6,
    // 6, 7, 7, 8, 8 gives 0, 0, 1, 1, 2, 2, 3, 3.
    const __m256i Offsets = _mm256_sub_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(XMap + I)), _mm256_set1_epi32(Base));
    const __m256i Pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src + Base));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest + I),
                        _mm256_permutevar8x32_epi32(Pixels, Offsets));
  }
  // Src is not advanced, because XMap holds positions from the row's start.
  StretchRowPortable(Dest + I, Src, SrcWidth, XMap + I, Count - I);
}

#endif  // WV_X86

struct TKernels {
  TPath Path;
  void (*Key)(TPixel*, const TPixel*, int, TPixel);
  void (*Blend)(TPixel*, const TPixel*, int, uint32_t, bool);
  void (*Stream)(TPixel*, const TPixel*, int);
  void (*Fence)();
  void (*Stretch)(TPixel*, const TPixel*, int, const int*, int);
};

constexpr TKernels kPortable{TPath::Portable,   KeyRowPortable, BlendRowPortable,
                             StreamRowPortable, FencePortable,  StretchRowPortable};
#ifdef WV_X86
constexpr TKernels kSse2{TPath::Sse2,   KeyRowSse2, BlendRowSse2,
                         StreamRowSse2, FenceSse2,  StretchRowPortable};
// One store fence serves both vector widths, so FenceSse2 is shared.
constexpr TKernels kAvx2{TPath::Avx2,   KeyRowAvx2, BlendRowAvx2,
                         StreamRowAvx2, FenceSse2,  StretchRowAvx2};
#endif

const TKernels& KernelsFor(TPath Path) {
#ifdef WV_X86
  if (Path == TPath::Avx2) return kAvx2;
  if (Path == TPath::Sse2) return kSse2;
#endif
  (void)Path;
  return kPortable;
}

TKernels Active = KernelsFor(BestPath());

}  // namespace

bool Supported(TPath Path) {
#ifdef WV_X86
  __builtin_cpu_init();  // the kernels are chosen during static initialisation
  if (Path == TPath::Avx2) return __builtin_cpu_supports("avx2");
  if (Path == TPath::Sse2) return __builtin_cpu_supports("sse2");
#endif
  return Path == TPath::Portable;
}

TPath BestPath() {
  if (Supported(TPath::Avx2)) return TPath::Avx2;
  if (Supported(TPath::Sse2)) return TPath::Sse2;
  return TPath::Portable;
}

TPath ActivePath() {
  return Active.Path;
}

bool UsePath(TPath Path) {
  // Checked before Active changes: a kernel the CPU lacks would stop the program with an illegal
  // instruction.
  if (!Supported(Path)) return false;
  Active = KernelsFor(Path);
  return true;
}

const char* PathName(TPath Path) {
  switch (Path) {
    case TPath::Avx2:
      return "avx2";
    case TPath::Sse2:
      return "sse2";
    default:
      return "portable";
  }
}

void KeyRow(TPixel* Dest, const TPixel* Src, int Count, TPixel KeyRgb) {
  Active.Key(Dest, Src, Count, KeyRgb);
}
void BlendRow(TPixel* Dest, const TPixel* Src, int Count, uint32_t K, bool PerPixel) {
  Active.Blend(Dest, Src, Count, K, PerPixel);
}
void StreamRow(TPixel* Dest, const TPixel* Src, int Count) {
  Active.Stream(Dest, Src, Count);
}
void StretchRow(TPixel* Dest, const TPixel* Src, int SrcWidth, const int* XMap, int Count) {
  Active.Stretch(Dest, Src, SrcWidth, XMap, Count);
}
void StreamFence() {
  Active.Fence();
}

}  // namespace platform::blit
