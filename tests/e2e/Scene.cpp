/*
 * Turns the screenshots and recordings of a Session into numbers and verdicts a test can assert:
 * how much of an area passes a colour test, whether a sprite or the menu is showing, what changed
 * against a reference, how loud a stretch of audio is. The picture functions build on one another:
 * areas are clipped to the picture, pixels are counted, and the count is compared with a share or
 * threshold. Audio positions are in stereo frames, so a frame's samples start at twice its index.
 * Nothing is kept between calls; bitmaps, the growing recording and a test's media folder are the
 * only things reached outside the arguments.
 */
#include "Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace e2e {

namespace {

// The pair places the left and top edge of a letter's box, not its centre.
struct TitleOffset {
  int DX;
  int DY;
};

// Offsets of the title letters from the middle of the screen, in the game's order.
constexpr TitleOffset kTitle[] = {{-244, -229}, {-122, -214}, {0, -229}, {122, -214},
                                  {-244, -29},  {-122, -39},  {0, -29},  {122, -44}};
constexpr int kLetterWidth = 122;
constexpr int kLetterHeight = 148;
// Letter() adds this margin above and below, making a box 148 + 2 * 15 = 178 high, so a letter
// shifted by up to 15 pixels either way stays inside it.
constexpr int kBob = 15;

// Clamps the two edges rather than the size, so the part cut off is lost and not shifted: X = -10,
// W = 30 becomes X = 0, W = 20. A box wholly outside gets zero width or height, and loops over it
// do nothing.
Box Clip(const Box& Area, int Width, int Height) {
  const int X0 = std::clamp(Area.X, 0, Width);
  const int Y0 = std::clamp(Area.Y, 0, Height);
  const int X1 = std::clamp(Area.X + Area.W, 0, Width);
  const int Y1 = std::clamp(Area.Y + Area.H, 0, Height);
  return {X0, Y0, X1 - X0, Y1 - Y0};
}

bool Inside(const Box& Area, int X, int Y) {
  return X >= Area.X && Y >= Area.Y && X < Area.X + Area.W && Y < Area.Y + Area.H;
}

// The largest difference of a single channel, not the sum: 0x102030 against 0x182838 is 8.
int Distance(uint32_t A, uint32_t B) {
  return std::max(
      {std::abs(Red(A) - Red(B)), std::abs(Green(A) - Green(B)), std::abs(Blue(A) - Blue(B))});
}

}  // namespace

Box Layout::Letter(int I) const {
  const TitleOffset& T = kTitle[I];
  return {R / 2 + T.DX, B / 2 + T.DY - kBob, kLetterWidth, kLetterHeight + 2 * kBob};
}

// A bottom-up or top-down BMP of 24 bits a pixel; empty when it is anything else.
Image LoadBmp(const std::string& Name) {
  const auto Path = std::filesystem::path(e2e::GamePath()).parent_path() / "MEDIA" / "GFX" / Name;
  std::ifstream In(Path, std::ios::binary);
  std::vector<unsigned char> Bytes((std::istreambuf_iterator<char>(In)),
                                   std::istreambuf_iterator<char>());
  Image Out;
  // The two headers take 54 bytes, so this check keeps the fixed offsets read below within the
  // file. A file that could not be opened has no bytes and also ends here, as an empty image.
  if (Bytes.size() < 54 || Bytes[0] != 'B' || Bytes[28] != 24) return Out;
  auto Word = [&](size_t At) {
    return int32_t(Bytes[At] | Bytes[At + 1] << 8 | Bytes[At + 2] << 16 | Bytes[At + 3] << 24);
  };
  const int32_t Offset = Word(10), W = Word(18), H = Word(22);
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16.
  const size_t Stride = (size_t(W) * 3 + 3) / 4 * 4;
  if (Bytes.size() < size_t(Offset) + Stride * size_t(std::abs(H))) return Out;
  Out.Width = W;
  Out.Height = std::abs(H);
  for (int Y = 0; Y < Out.Height; ++Y) {
    // A positive height means the bottom row is stored first: with H = 10, picture row 0 is stored
    // row 9. A negative one means the rows are already in order.
    const size_t Row = size_t(Offset) + Stride * size_t(H > 0 ? Out.Height - 1 - Y : Y);
    for (int X = 0; X < W; ++X) {
      const unsigned char* P = &Bytes[Row + size_t(X) * 3];
      // The file holds blue, green, red; Image wants 0xRRGGBB.
      Out.Pixels.push_back(uint32_t(P[2]) << 16 | uint32_t(P[1]) << 8 | P[0]);
    }
  }
  return Out;
}

// The share of the sprite's opaque pixels found on the screen with its top-left corner at X, Y,
// which must not be negative. Pixels past the right or bottom edge count as opaque but not as
// equal, so a sprite half off the screen scores at most about a half.
double MatchSprite(const Image& Screen, const Image& Sprite, int X, int Y) {
  int Opaque = 0, Equal = 0;
  for (int Sy = 0; Sy < Sprite.Height; ++Sy) {
    for (int Sx = 0; Sx < Sprite.Width; ++Sx) {
      const uint32_t P = Sprite.At(Sx, Sy);
      if (P == kKeyColour) continue;
      ++Opaque;
      if (X + Sx >= Screen.Width || Y + Sy >= Screen.Height) continue;
      const uint32_t Q = Screen.At(X + Sx, Y + Sy);
      Equal += std::abs(Red(Q) - Red(P)) <= 8 && std::abs(Green(Q) - Green(P)) <= 8 &&
               std::abs(Blue(Q) - Blue(P)) <= 8;
    }
  }
  // A sprite without opaque pixels, such as the empty image of a failed load, scores 0 and so
  // cannot pass for a match.
  return Opaque == 0 ? 0.0 : double(Equal) / Opaque;
}

int ShellsShown(const Image& Shot, const Layout& Where, const Image& Shell) {
  int Count = 0;
  for (int I = 0; I < 3; ++I) {
    const Box S = Where.ShotIcon(I);
    Count += MatchSprite(Shot, Shell, S.X, S.Y) > 0.9;
  }
  return Count;
}

int Red(uint32_t P) {
  return int((P >> 16) & 0xFF);
}
int Green(uint32_t P) {
  return int((P >> 8) & 0xFF);
}
int Blue(uint32_t P) {
  return int(P & 0xFF);
}
// The weights add up to 1000, so the result stays within 0 to 255. Pure green gives 587 * 255 /
// 1000 = 149, which just misses Bright.
int Luma(uint32_t P) {
  return (299 * Red(P) + 587 * Green(P) + 114 * Blue(P)) / 1000;
}

bool Bright(uint32_t P) {
  return Luma(P) > 150;
}
bool Dark(uint32_t P) {
  return Luma(P) < 70;
}
// Grey fails both conditions; the margin of 40 over red also drops faintly blue greys.
bool SkyBlue(uint32_t P) {
  return Blue(P) > Red(P) + 40 && Blue(P) > Green(P);
}
bool GrassGreen(uint32_t P) {
  return Green(P) > Red(P) && Green(P) > Blue(P);
}

// Divides by the whole box, not its clipped part, so an area reaching off the screen gets a lower
// share. The box must not be empty.
double Share(int Count, const Box& Area) {
  return double(Count) / double(Area.W * Area.H);
}

// Every letter must be lit and the backdrop dark: a black screen fails at the first letter, a
// bright one at the backdrop. A letter's box of 122 x 178 pixels needs 1738 bright ones to reach
// 0.08.
bool IsMenu(const Image& Shot, const Layout& Where) {
  for (int I = 0; I < 8; ++I) {
    const Box L = Where.Letter(I);
    if (Share(CountIf(Shot, L, Bright), L) < 0.08) return false;
  }
  const Box Banner = Where.Banner();
  const Box Backdrop = Where.MenuBackdrop();
  return Share(CountIf(Shot, Banner, Bright), Banner) > 0.03 &&
         Share(CountIf(Shot, Backdrop, Dark), Backdrop) > 0.9;
}

int CountIf(const Image& Picture, const Box& Area, const std::function<bool(uint32_t)>& Test) {
  const Box C = Clip(Area, Picture.Width, Picture.Height);
  int Count = 0;
  for (int Y = C.Y; Y < C.Y + C.H; ++Y) {
    for (int X = C.X; X < C.X + C.W; ++X) Count += Test(Picture.At(X, Y)) ? 1 : 0;
  }
  return Count;
}

// Only the part both pictures have is compared, so a difference in size alone does not count.
int CountDifferent(const Image& A, const Image& B, const Box& Area, int Threshold) {
  const Box C = Clip(Area, std::min(A.Width, B.Width), std::min(A.Height, B.Height));
  int Count = 0;
  for (int Y = C.Y; Y < C.Y + C.H; ++Y) {
    for (int X = C.X; X < C.X + C.W; ++X) Count += Distance(A.At(X, Y), B.At(X, Y)) > Threshold;
  }
  return Count;
}

bool Same(const Image& A, const Image& B, const Box& Area) {
  return CountDifferent(A, B, Area, 0) == 0;
}

// An empty result means the screen matches. The order matters: Shrink looks at one corner of each
// block, so stray colours elsewhere in a block would go unnoticed if MixedBlocks had not ruled
// them out first.
std::string DiffersFromScaled(const Image& Screen, const Image& Reference, int S,
                              const std::vector<Box>& Still) {
  if (Screen.Width != Reference.Width * S || Screen.Height != Reference.Height * S) {
    return "a screen of " + std::to_string(Screen.Width) + " x " + std::to_string(Screen.Height);
  }
  if (const int Mixed = MixedBlocks(Screen, S); Mixed != 0) {
    return std::to_string(Mixed) + " blocks of more than one colour";
  }
  const Image Logical = Shrink(Screen, S);
  std::string Differs;
  for (const Box& Area : Still) {
    if (!Same(Logical, Reference, Area)) {
      Differs += std::to_string(CountDifferent(Logical, Reference, Area, 0)) + " pixels of (" +
                 std::to_string(Area.X) + ", " + std::to_string(Area.Y) + ", " +
                 std::to_string(Area.W) + " x " + std::to_string(Area.H) +
                 ") differ from the logical size's; ";
    }
  }
  return Differs;
}

Image Crop(const Image& Picture, const Box& Area) {
  const Box C = Clip(Area, Picture.Width, Picture.Height);
  Image Out;
  Out.Width = C.W;
  Out.Height = C.H;
  for (int Y = C.Y; Y < C.Y + C.H; ++Y) {
    for (int X = C.X; X < C.X + C.W; ++X) Out.Pixels.push_back(Picture.At(X, Y));
  }
  return Out;
}

// Nearest neighbour by integer division: enlarging 4 columns to 8, column 5 reads 5 * 4 / 8 = 2.
// When the area lies outside the picture, the result has its size set but no pixels, so check
// Empty() before At().
Image Resized(const Image& Picture, const Box& Area, int Width, int Height) {
  const Image Part = Crop(Picture, Area);
  Image Out;
  Out.Width = Width;
  Out.Height = Height;
  if (Part.Empty()) return Out;
  Out.Pixels.reserve(size_t(Width) * size_t(Height));
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X)
      Out.Pixels.push_back(Part.At(X * Part.Width / Width, Y * Part.Height / Height));
  }
  return Out;
}

// Copies to the same position. The area is clipped to Into alone, so From must cover that part
// too.
void Patch(Image& Into, const Image& From, const Box& Area) {
  const Box C = Clip(Area, Into.Width, Into.Height);
  for (int Y = C.Y; Y < C.Y + C.H; ++Y) {
    for (int X = C.X; X < C.X + C.W; ++X) {
      Into.Pixels[size_t(Y) * size_t(Into.Width) + size_t(X)] = From.At(X, Y);
    }
  }
}

std::vector<Blob> FindBlobs(const Image& Now, const Image& Reference, const Box& Area,
                            const std::vector<Box>& Ignore) {
  // Differences are gathered in cells of 8 x 8 pixels; touching cells make one blob.
  constexpr int kCell = 8;
  constexpr int kMinPixelsInCell = 6;
  // Together with the minimum per cell, a blob has at least 4 * 6 = 24 differing pixels; smaller
  // specks are dropped.
  constexpr int kMinCells = 4;
  const Box C = Clip(Area, Now.Width, Now.Height);
  // Rounded up, so a rest narrower than a cell still gets one: 20 pixels make 3 columns.
  const int Cols = (C.W + kCell - 1) / kCell;
  const int Rows = (C.H + kCell - 1) / kCell;
  std::vector<int> Hits(size_t(Cols) * size_t(Rows), 0);
  std::vector<double> SumX(Hits.size(), 0), SumY(Hits.size(), 0);
  for (int Y = C.Y; Y < C.Y + C.H; ++Y) {
    for (int X = C.X; X < C.X + C.W; ++X) {
      if (Distance(Now.At(X, Y), Reference.At(X, Y)) <= 48) continue;
      if (std::any_of(Ignore.begin(), Ignore.end(), [&](const Box& I) { return Inside(I, X, Y); }))
        continue;
      const size_t Cell = size_t((Y - C.Y) / kCell) * size_t(Cols) + size_t((X - C.X) / kCell);
      ++Hits[Cell];
      SumX[Cell] += X;
      SumY[Cell] += Y;
    }
  }
  std::vector<Blob> Blobs;
  std::vector<bool> Seen(Hits.size(), false);
  for (size_t Start = 0; Start < Hits.size(); ++Start) {
    if (Seen[Start] || Hits[Start] < kMinPixelsInCell) continue;
    std::vector<size_t> Stack{Start};
    // Marked when pushed, not when popped, so that no cell enters the stack twice and is summed
    // twice.
    Seen[Start] = true;
    int Cells = 0, MinX = C.X + C.W, MinY = C.Y + C.H, MaxX = 0, MaxY = 0;
    double Sx = 0, Sy = 0;
    Blob B;
    while (!Stack.empty()) {
      const size_t Cell = Stack.back();
      Stack.pop_back();
      ++Cells;
      B.Pixels += Hits[Cell];
      Sx += SumX[Cell];
      Sy += SumY[Cell];
      const int Cx = int(Cell % size_t(Cols)), Cy = int(Cell / size_t(Cols));
      MinX = std::min(MinX, C.X + Cx * kCell);
      MinY = std::min(MinY, C.Y + Cy * kCell);
      MaxX = std::max(MaxX, C.X + (Cx + 1) * kCell);
      MaxY = std::max(MaxY, C.Y + (Cy + 1) * kCell);
      // Diagonal neighbours count as touching.
      for (int Dy = -1; Dy <= 1; ++Dy) {
        for (int Dx = -1; Dx <= 1; ++Dx) {
          const int Nx = Cx + Dx, Ny = Cy + Dy;
          if (Nx < 0 || Ny < 0 || Nx >= Cols || Ny >= Rows) continue;
          const size_t N = size_t(Ny) * size_t(Cols) + size_t(Nx);
          if (Seen[N] || Hits[N] < kMinPixelsInCell) continue;
          Seen[N] = true;
          Stack.push_back(N);
        }
      }
    }
    if (Cells < kMinCells) continue;
    // The bounds follow the cell grid, so they are coarser than the differences and can reach up
    // to 7 pixels past the clipped area. The centre is the mean of the actual pixel positions.
    B.Bounds = {MinX, MinY, MaxX - MinX, MaxY - MinY};
    B.CenterX = Sx / B.Pixels;
    B.CenterY = Sy / B.Pixels;
    Blobs.push_back(B);
  }
  std::sort(Blobs.begin(), Blobs.end(),
            [](const Blob& A, const Blob& B) { return A.Pixels > B.Pixels; });
  return Blobs;
}

// First and Count are frames, and both channels enter one mean. A window past the end is cut
// short, and one with nothing left gives 0.
double Rms(const std::vector<int16_t>& Stereo, size_t First, size_t Count) {
  const size_t Frames = Stereo.size() / 2;
  const size_t End = std::min(Frames, First + Count);
  if (First >= End) return 0;
  double Sum = 0;
  for (size_t I = First * 2; I < End * 2; ++I) Sum += double(Stereo[I]) * double(Stereo[I]);
  return std::sqrt(Sum / double((End - First) * 2));
}

double LowRms(const std::vector<int16_t>& Stereo, size_t First, size_t Count) {
  const size_t Frames = Stereo.size() / 2;
  const size_t End = std::min(Frames, First + Count);
  if (First >= End) return 0;
  // Two one-pole low passes, settled on the 20 ms before the window.
  const double A = 1.0 - std::exp(-2.0 * M_PI * 150.0 / double(kAudioRate));
  // At 44100 Hz the 150 Hz cutoff makes A about 0.021, so the filters need many samples to forget
  // their zero start. Running them over earlier frames keeps that start out of the sum.
  double Y1 = 0, Y2 = 0, Sum = 0;
  // Near the beginning of the recording there may be less than 20 ms to settle on, and then all of
  // it is used.
  const size_t Settle = std::min(First, FramesFor(Ms(20)));
  for (size_t I = First - Settle; I < End; ++I) {
    const double Mono = (double(Stereo[I * 2]) + double(Stereo[I * 2 + 1])) / 2;
    Y1 += A * (Mono - Y1);
    Y2 += A * (Y1 - Y2);
    if (I >= First) Sum += Y2 * Y2;
  }
  return std::sqrt(Sum / double(End - First));
}

// Measures only sound written after the call. With a Span of 500 ms it waits for 22050 new frames,
// for about 2 seconds at most.
std::optional<double> NextLoudness(const Session& Game, Ms Span) {
  const size_t From = Game.AudioFrames();
  const auto Deadline = Clock::now() + Span * 4;
  while (Game.AudioFrames() < From + FramesFor(Span) && Clock::now() < Deadline)
    std::this_thread::sleep_for(Ms(20));
  const std::vector<int16_t> Audio = Game.AudioSamples();
  // The loop may have ended on the deadline, so too short a recording gives nothing rather than a
  // loudness of fewer frames.
  if (Audio.size() / 2 < From + FramesFor(Span)) return std::nullopt;
  return Rms(Audio, From, FramesFor(Span));
}

// Builds Dir/MEDIA as links to the real media, with one sound replaced by a copy that has Tag in
// front of its bytes. Media should be absolute, since a relative link target is resolved from the
// link's own folder. Dir must not hold these links yet, or creating them throws.
void MediaWithTaggedSound(const std::string& Media, const std::string& Dir, const std::string& Name,
                          const std::vector<uint8_t>& Tag) {
  namespace fs = std::filesystem;
  const fs::path Sounds = fs::path(Dir) / "MEDIA" / "SND";
  // SND is a real folder, unlike its siblings, because one of its entries has to differ; linking
  // it whole would put the tagged copy into the original media.
  fs::create_directories(Sounds);
  for (const auto& Entry : fs::directory_iterator(Media))
    if (Entry.path().filename() != "SND")
      fs::create_directory_symlink(Entry.path(), fs::path(Dir) / "MEDIA" / Entry.path().filename());
  for (const auto& Entry : fs::directory_iterator(fs::path(Media) / "SND")) {
    const fs::path To = Sounds / Entry.path().filename();
    if (Entry.path().filename() != Name) {
      fs::create_symlink(Entry.path(), To);
      continue;
    }
    std::ifstream In(Entry.path(), std::ios::binary);
    const std::vector<char> Sound{std::istreambuf_iterator<char>(In), {}};
    std::ofstream Out(To, std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Tag.data()), std::streamsize(Tag.size()));
    Out.write(Sound.data(), std::streamsize(Sound.size()));
  }
}

}  // namespace e2e
