// With the program's waits unwound into the page, main's own return goes nowhere: the page would only
// ever see status 0. The engine's main runs under another name and its status ends the runtime here.
#include <emscripten.h>

int ZebEngineMain(int argc, char** argv);

int main(int argc, char** argv) {
  int status = ZebEngineMain(argc, argv);
  emscripten_force_exit(status);
  return status;
}
