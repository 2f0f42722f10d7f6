// The audio device: opened once for the whole run by the sprite engine.
#pragma once
#include <cstdint>
#include <string>

namespace wv {

class TBASS {
 public:
  // Opens and starts the output device. A failure is shown in a message box and ends
  // the program with exit code 1.
  TBASS(int32_t Device, uint32_t Frequency, uint32_t Flags, void* Window);
  // Closes the device.
  ~TBASS();
  TBASS(const TBASS&) = delete;
  TBASS& operator=(const TBASS&) = delete;

  // Sets the output volume; a failure is shown and the program goes on.
  void SetVolume(float Volume);
  // The name of the audio library's last error code ("" for codes without one).
  std::string ErrorName() const;

  void* Window = nullptr;

 private:
  void ShowError() const;
};

// The name of an audio error code, "" when the code has none.
std::string BassErrorName(int Code);

}  // namespace wv
