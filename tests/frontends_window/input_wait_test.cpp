// The window's sleep in a real X server: with nothing from the display it lasts as long as asked (a wait
// that ended at once would spin the processor), and a key typed meanwhile ends it at once.
#include <SDL.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "frontends/window/input_wait.h"
#include "frontends/window/sdl_library.h"
#include "x_display.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Reads events until the display has been quiet for a while.
void DrainEvents(frontends::window::InputWait& wait) {
  auto quiet_since = Clock::now();
  while (Clock::now() - quiet_since < 300ms) {
    SDL_Event event;
    SDL_PumpEvents();
    while (SDL_PollEvent(&event)) quiet_since = Clock::now();
    std::this_thread::sleep_for(20ms);
  }
  wait.EventsRead();
}

TEST(InputWait, LastsItsLengthUntilAKeyEndsIt) {
  xtest::Display x;
  std::string error;
  ASSERT_TRUE(x.Start(error)) << error;
  setenv("DISPLAY", x.Name().c_str(), 1);
  ASSERT_TRUE(frontends::window::LoadSdl(error)) << error;
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* sdl_window = SDL_CreateWindow("input-wait", 0, 0, 200, 100, SDL_WINDOW_SHOWN);
  ASSERT_NE(sdl_window, nullptr) << SDL_GetError();
  unsigned long window = x.FindWindow("input-wait", 10000);
  ASSERT_NE(window, 0u);
  x.Focus(window);

  frontends::window::InputWait wait;
  wait.Attach(sdl_window);
  ASSERT_TRUE(wait.Watching());
  DrainEvents(wait);
  auto start = Clock::now();
  wait.Wait(150000);
  EXPECT_GE(Clock::now() - start, 150ms);
  EXPECT_FALSE(wait.InputWaiting());

  std::thread typist([&x] {
    std::this_thread::sleep_for(200ms);
    x.Tap("a");
  });
  start = Clock::now();
  wait.Wait(20000000);
  auto took = Clock::now() - start;
  typist.join();
  EXPECT_LT(took, 10s);
  EXPECT_TRUE(wait.InputWaiting());
  bool key = false;
  SDL_Event event;
  for (auto until = Clock::now() + 2s; !key && Clock::now() < until;) {
    SDL_PumpEvents();
    while (SDL_PollEvent(&event)) key = key || event.type == SDL_KEYDOWN;
  }
  EXPECT_TRUE(key) << "the key that ended the wait is there to read";

  SDL_DestroyWindow(sdl_window);
  SDL_Quit();
}

}  // namespace
