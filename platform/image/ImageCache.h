// Decoded pictures, kept once per file and shared by every bitmap made from them, under
// one memory budget for the whole game.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/canvas/Bitmap.h"

namespace platform::images {

// What all the pictures held here may take at once.
constexpr size_t kDefaultBudget = size_t(1) << 30;  // 1 GiB

using TReader = std::function<TBitmap(const std::string& Path)>;
using TPrepare = std::function<void(TBitmap& Sheet)>;

// The picture of the existing file Path, read by Reader (which throws EImageError when it
// cannot) the first time and again only when the file's size or modification time has
// changed; failures are remembered the same way. The result shares the decoded pixels;
// writing it gives it its own. A file that cannot be read, or whose picture would take
// the pictures held past the budget, gives an empty bitmap and is shown in a message box
// once for the whole run.
TBitmap Load(const std::string& Path, const TReader& Reader);

// When Sheet shares the pixels of a picture that Load gave, Sheet becomes that picture as
// Prepare turns it, made once per Variant and shared too, and the result is true; a
// prepared picture past the budget leaves Sheet empty (shown once, as by Load). False
// leaves Sheet untouched, for the caller to prepare.
bool Prepared(TBitmap& Sheet, uint32_t Variant, const TPrepare& Prepare);

void SetBudget(size_t Bytes);
size_t Budget();
// The bytes of the pictures held now, and the most they have held.
size_t BytesHeld();
size_t PeakBytesHeld();
// Forgets every picture and every report.
void Clear();

}  // namespace platform::images
