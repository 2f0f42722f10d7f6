#include "platform/image/ImageCache.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include "platform/image/Images.h"
#include "platform/system/Dialogs.h"

namespace platform::images {
namespace {

namespace fs = std::filesystem;

// A file as it was when last read: another size or time means other contents.
struct TStamp {
  uintmax_t Size = 0;
  fs::file_time_type Time;
  bool operator==(const TStamp&) const = default;
};

struct TEntry {
  TStamp Stamp;
  TBitmap Picture;    // empty when it failed or was let go
  std::string Error;  // why the file cannot be read; empty when it can
  bool Decoded = false;
  // cppcheck-suppress unusedStructMember ; read through structured bindings
  std::map<uint32_t, TBitmap> Prepared;
};

struct TCache {
  std::map<std::string, TEntry> Entries;
  std::set<std::string> Reported;
  size_t Budget = kDefaultBudget;
  size_t Peak = 0;
};

TCache& Cache() {
  static TCache C;
  return C;
}

bool StampOf(const std::string& Path, TStamp& Stamp) {
  std::error_code Ec;
  Stamp.Size = fs::file_size(Path, Ec);
  if (Ec) return false;
  Stamp.Time = fs::last_write_time(Path, Ec);
  return !Ec;
}

size_t Held() {
  size_t Bytes = 0;
  for (const auto& [Path, E] : Cache().Entries) {
    Bytes += E.Picture.PixelBytes();
    for (const auto& [Variant, P] : E.Prepared) Bytes += P.PixelBytes();
  }
  return Bytes;
}

// Lets go of the pictures nobody but the cache holds until Bytes more fit in the budget.
bool MakeRoom(size_t Bytes) {
  TCache& C = Cache();
  if (Held() + Bytes <= C.Budget) return true;
  for (auto& [Path, E] : C.Entries) {
    if (E.Picture.PixelSharers() == 1) E.Picture = TBitmap();
    std::erase_if(E.Prepared, [](const auto& P) { return P.second.PixelSharers() == 1; });
  }
  return Held() + Bytes <= C.Budget;
}

void Keep(TBitmap& Slot, TBitmap&& Picture) {
  Slot = std::move(Picture);
  Cache().Peak = std::max(Cache().Peak, Held());
}

std::string OverBudget(const std::string& Path) {
  return Path + ": the game's pictures would take more than their " +
         std::to_string(Cache().Budget >> 20) + " MB";
}

// Shown once per file (Key) for the run, in the box that reports any error of an event.
TBitmap Refuse(const std::string& Key, const std::string& Why) {
  if (Cache().Reported.insert(Key).second) ReportEventError(Why.c_str());
  return TBitmap();
}

}  // namespace

TBitmap Load(const std::string& Path, const TReader& Reader) {
  // The same relative name means another file after the working directory changed.
  std::error_code Ec;
  std::string Key = fs::absolute(Path, Ec).string();
  if (Ec) Key = Path;
  TStamp Stamp;
  if (!StampOf(Path, Stamp)) return Refuse(Key, Path + ": cannot read the file");
  TEntry& E = Cache().Entries[Key];
  if (!E.Decoded || !(E.Stamp == Stamp)) E = TEntry{Stamp, {}, {}, true, {}};
  if (!E.Error.empty()) return Refuse(Key, E.Error);
  if (!E.Picture.Empty()) return E.Picture;
  TBitmap Picture;
  try {
    Picture = Reader(Path);
  } catch (const EImageError& Error) {
    E.Error = Error.what();
    return Refuse(Key, E.Error);
  }
  if (!MakeRoom(Picture.PixelBytes())) return Refuse(Key, OverBudget(Path));
  Keep(E.Picture, std::move(Picture));
  return E.Picture;
}

bool Prepared(TBitmap& Sheet, uint32_t Variant, const TPrepare& Prepare) {
  for (auto& [Path, E] : Cache().Entries) {
    if (!Sheet.SharesPixelsWith(E.Picture)) continue;
    auto Found = E.Prepared.find(Variant);
    if (Found == E.Prepared.end()) {
      TBitmap Made = Sheet;
      Prepare(Made);
      const std::string Name = Path;  // MakeRoom may let go of other entries' pictures
      if (!MakeRoom(Made.PixelBytes())) {
        Sheet = TBitmap();
        Refuse(Name, OverBudget(Name));
        return true;
      }
      Keep(E.Prepared[Variant], std::move(Made));
      Found = E.Prepared.find(Variant);
    }
    const bool Transparent = Sheet.Transparent;
    const TColor Key = Sheet.TransparentColor;
    Sheet = Found->second;
    Sheet.Transparent = Transparent;
    Sheet.TransparentColor = Key;
    return true;
  }
  return false;
}

void SetBudget(size_t Bytes) {
  Cache().Budget = Bytes;
}
size_t Budget() {
  return Cache().Budget;
}
size_t BytesHeld() {
  return Held();
}
size_t PeakBytesHeld() {
  return Cache().Peak;
}

void Clear() {
  TCache& C = Cache();
  C.Entries.clear();
  C.Reported.clear();
  C.Peak = 0;
}

}  // namespace platform::images
