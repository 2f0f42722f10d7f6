// The tags that taggers put around MP3 audio: ID3v2 in front (a title and a picture of any
// size), ID3v1 and APEv2 behind. Only their framing matters to a player; the picture is
// pseudo-random bytes, which hold false frame syncs as a real JPEG's do.
#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace testkit {

namespace tags {

inline void Append(std::vector<uint8_t>& Out, std::string_view Text) {
  Out.insert(Out.end(), Text.begin(), Text.end());
}

// 28 bits in four bytes of seven.
inline void AppendSyncsafe(std::vector<uint8_t>& Out, size_t Value) {
  for (int Shift = 21; Shift >= 0; Shift -= 7) Out.push_back(uint8_t((Value >> Shift) & 0x7F));
}

inline void AppendBigEndian32(std::vector<uint8_t>& Out, size_t Value) {
  for (int Shift = 24; Shift >= 0; Shift -= 8) Out.push_back(uint8_t((Value >> Shift) & 0xFF));
}

inline void AppendLittleEndian32(std::vector<uint8_t>& Out, uint32_t Value) {
  for (int Shift = 0; Shift < 32; Shift += 8) Out.push_back(uint8_t((Value >> Shift) & 0xFF));
}

// A frame's header: its name, its body's size (2.4 writes it syncsafe) and no flags.
inline void AppendFrameHeader(std::vector<uint8_t>& Out, int Version, std::string_view Name,
                              size_t BodyBytes) {
  Append(Out, Name);
  if (Version == 4) {
    AppendSyncsafe(Out, BodyBytes);
  } else {
    AppendBigEndian32(Out, BodyBytes);
  }
  Out.insert(Out.end(), {0, 0});
}

}  // namespace tags

constexpr size_t kMinId3v2Bytes = 80;

// An ID3v2.3 or 2.4 tag of Bytes bytes in all (at least kMinId3v2Bytes, at most 256 MiB):
// a title, then a cover picture that fills the rest. With Footer (2.4 only) the tag ends
// with the ten-byte footer, counted in Bytes.
inline std::vector<uint8_t> Id3v2Tag(int Version, size_t Bytes, bool Footer = false) {
  using namespace tags;
  const size_t FooterBytes = Footer ? 10 : 0;
  std::vector<uint8_t> Tag = {'I', 'D', '3', uint8_t(Version), 0, uint8_t(Footer ? 0x10 : 0)};
  AppendSyncsafe(Tag, Bytes - 10 - FooterBytes);
  const std::string_view Title = "Wispvire test tone";
  AppendFrameHeader(Tag, Version, "TIT2", 1 + Title.size());
  Tag.push_back(0);  // ISO-8859-1
  Append(Tag, Title);
  // Text encoding, MIME type, picture type (front cover), empty description, the picture.
  constexpr std::string_view kPictureHead("\0image/jpeg\0\x03\0", 14);
  const size_t PictureBytes = Bytes - FooterBytes - Tag.size() - 10 - kPictureHead.size();
  AppendFrameHeader(Tag, Version, "APIC", kPictureHead.size() + PictureBytes);
  Append(Tag, kPictureHead);
  std::mt19937 Random(static_cast<uint32_t>(Bytes));
  Tag.reserve(Bytes);
  for (size_t I = 0; I < PictureBytes; ++I) Tag.push_back(uint8_t(Random() >> 24));
  if (Footer) {
    Tag.insert(Tag.end(), {'3', 'D', 'I', uint8_t(Version), 0, 0x10});
    AppendSyncsafe(Tag, Bytes - 20);
  }
  return Tag;
}

// The 128-byte ID3v1 tag.
inline std::vector<uint8_t> Id3v1Tag() {
  std::vector<uint8_t> Tag = {'T', 'A', 'G'};
  tags::Append(Tag, "Wispvire test tone");
  Tag.resize(3 + 30 + 30 + 30, 0);  // title, artist, album
  tags::Append(Tag, "2026");
  Tag.resize(128 - 1, 0);  // comment
  Tag.push_back(255);      // no genre
  return Tag;
}

// An APEv2 tag with its header and footer and one item, the title.
inline std::vector<uint8_t> ApeTag() {
  using namespace tags;
  constexpr uint32_t kHasHeader = 1u << 31, kIsHeader = 1u << 29;
  const std::string_view Key = "Title", Value = "Wispvire test tone";
  std::vector<uint8_t> Item;
  AppendLittleEndian32(Item, uint32_t(Value.size()));
  AppendLittleEndian32(Item, 0);  // UTF-8 text
  Append(Item, Key);
  Item.push_back(0);
  Append(Item, Value);
  auto Frame = [&](uint32_t Flags) {
    std::vector<uint8_t> Out;
    Append(Out, "APETAGEX");
    AppendLittleEndian32(Out, 2000);
    AppendLittleEndian32(Out, uint32_t(Item.size() + 32));  // the items and the footer
    AppendLittleEndian32(Out, 1);
    AppendLittleEndian32(Out, Flags);
    Out.resize(32, 0);
    return Out;
  };
  std::vector<uint8_t> Tag = Frame(kHasHeader | kIsHeader);
  Tag.insert(Tag.end(), Item.begin(), Item.end());
  const std::vector<uint8_t> Footer = Frame(kHasHeader);
  Tag.insert(Tag.end(), Footer.begin(), Footer.end());
  return Tag;
}

}  // namespace testkit
