// The program item of the sample issue: a small host program the magazine carries in its bank, writes
// out, runs and deletes again. It greets the reader and ends.
#include <cstdio>

int main(int argc, char**) {
  std::printf("Zebrolux demo program: hello from inside issue 29.\n");
  std::printf("This program travelled inside the issue's own file and is deleted when it ends.\n");
  return argc > 1 ? 1 : 0;  // the magazine starts it with an empty command line
}
