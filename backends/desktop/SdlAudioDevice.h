// The desktop's own hold on the sound card, beside the seams it defines: while the player is
// away from the game the device stops pulling the mix, so every stream stays where it was.
#pragma once

namespace platform::desktop {

// Stops (true) or lets go on (false) the device's pulling; a device not yet started stays
// stopped until BASS_Start, whatever the hold.
void HoldSound(bool Hold);

}  // namespace platform::desktop
