// One sound stream opened from a file.
#pragma once
#include <cstdint>
#include <string>

namespace wv {

class TBASSStream {
 public:
  // A stream object without a stream.
  TBASSStream() = default;
  // Loads FileName and sets the loop flag; does not start playing.
  TBASSStream(const std::string& FileName, bool Loop);
  virtual ~TBASSStream();
  TBASSStream(const TBASSStream&) = delete;
  TBASSStream& operator=(const TBASSStream&) = delete;

  // Only when a file of that name exists: releases the current stream and opens the
  // file as a new, stopped one (handle 0 when it cannot be decoded). A missing file
  // keeps the earlier stream.
  void Load(const std::string& FileName);
  void SetLoop(bool Value);
  // Starts the stream from its beginning unless it is playing already.
  void Play();
  void Stop();
  bool IsStopped() const;
  bool IsPlaying() const;

  // Plays the stream to its end and lets the audio library free it then, whatever
  // happens to this object: for a sound that nobody waits for.
  void PlayDetached();

  uint32_t Handle = 0;
  bool Loop = false;
};

}  // namespace wv
