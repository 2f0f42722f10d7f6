// The least an SDL program does to show one frame: a full-screen window, its surface
// filled once and shown, through X shared memory on X11 as the game's is. Prints when that
// happened, as the game does under WISPVIRE_FIRST_FRAME_ONLY=1, so their start-ups compare from
// exec to first frame.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <ctime>

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (Driver != nullptr && std::strcmp(Driver, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  SDL_Window* Window =
      SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                       SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
  SDL_Surface* Surface = Window ? SDL_GetWindowSurface(Window) : nullptr;
  if (Surface == nullptr) return 1;
  SDL_FillRect(Surface, nullptr, SDL_MapRGB(Surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(Window);
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC, &Now);
  std::printf("first-frame-ns %lld\n", (long long)Now.tv_sec * 1000000000LL + Now.tv_nsec);
  SDL_DestroyWindow(Window);
  SDL_Quit();
  return 0;
}
