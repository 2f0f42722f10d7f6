// The loudness plan of the game's sounds: each file belongs to a group, each group has a
// target integrated loudness (BS.1770-4, the mono file as written), and every file's true
// peak stays under one ceiling. The generator masters every sound to it, and the media
// test measures the files the game decodes against it.
//
// Why these levels: the shot is the loudest short event, the player's own action; the dog
// and a duck's landing answer it a few LU below; the wing beats play without pause during
// a wave, so they sit well under the shot and the dog; the music lies under every effect.
// The ceiling leaves the mixer 6 dB for sounds that play at once (its master gain and
// limiter take care of the rest).
#pragma once
#include <string_view>

#include "game/uGameDEF.h"

namespace mediagen {

enum class TGroup { Music, Dog, DuckFlight, Shot, Landing };

struct TGroupTarget {
  TGroup Group;
  std::string_view Name;
  double Lufs;
};

constexpr TGroupTarget kGroupTargets[] = {
    {TGroup::Shot, "shot", -16.0},   {TGroup::Landing, "landing", -19.0},
    {TGroup::Dog, "dog", -19.0},     {TGroup::DuckFlight, "duck flight", -24.0},
    {TGroup::Music, "music", -25.0},
};

// Every file's true peak stays under this; the generator aims lower, for the encoder.
constexpr double kTruePeakCeilingDbtp = -6.0;
constexpr double kGeneratorTruePeakDbtp = -7.5;
// How far a file may measure from its group's target.
constexpr double kToleranceLu = 1.0;

struct TPlannedSound {
  std::string_view File;
  TGroup Group;
};

constexpr TPlannedSound kPlannedSounds[] = {
    {wv::media::NameInFolder(wv::media::ShotSound), TGroup::Shot},
    {wv::media::NameInFolder(wv::media::WingBeatSound), TGroup::DuckFlight},
    {wv::media::NameInFolder(wv::media::FallSound), TGroup::DuckFlight},
    {wv::media::NameInFolder(wv::media::LandingSound), TGroup::Landing},
    {wv::media::NameInFolder(wv::media::DogWalkSound), TGroup::Dog},
    {wv::media::NameInFolder(wv::media::DogJumpSound), TGroup::Dog},
    {wv::media::NameInFolder(wv::media::DogPickUpSound), TGroup::Dog},
    {wv::media::NameInFolder(wv::media::DogLaughSound), TGroup::Dog},
    {wv::media::NameInFolder(wv::media::IntroMusic), TGroup::Music},
    {wv::media::NameInFolder(wv::media::GameOverMusic), TGroup::Music},
};

constexpr double TargetLufs(TGroup Group) {
  for (const TGroupTarget& Target : kGroupTargets)
    if (Target.Group == Group) return Target.Lufs;
  return 0.0;
}

// The group of a planned file; nothing for a file the plan does not know.
constexpr const TPlannedSound* PlannedSound(std::string_view File) {
  for (const TPlannedSound& Sound : kPlannedSounds)
    if (Sound.File == File) return &Sound;
  return nullptr;
}

}  // namespace mediagen
