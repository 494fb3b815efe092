#include "frontends/engine.h"
#include "shell/shell.h"

int main(int argc, char** argv) { return frontends::RunEngine(argc, argv, ZebMain); }
