// What the browser backend's parts share: the page's modal box and the sound clock.
// Internal to the browser backend.
#pragma once

namespace platform::web {

// True while a message box covers the page: the game gets no ticks nor input then.
bool MessageBoxOpen();

// Keeps the sounds moving with the clock while no audio device pulls the mixer (the
// browser holds sound back until the player's first click or key): the game waits for
// sounds to end, so they must end on time even when nobody hears them.
void KeepSoundTime(double NowMs);

}  // namespace platform::web
