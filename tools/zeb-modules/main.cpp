// zeb-modules OUTDIR SOURCE...: writes each module source (NAME.modtext) as OUTDIR/NAME.mod.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/zeb-modules/module_text.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: zeb-modules OUTDIR SOURCE.modtext...\n";
    return 2;
  }
  std::filesystem::path out_dir = argv[1];
  std::filesystem::create_directories(out_dir);
  for (int i = 2; i < argc; ++i) {
    std::filesystem::path source = argv[i];
    std::ifstream in(source);
    if (!in) {
      std::cerr << source.string() << ": cannot be read\n";
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
      auto bytes = zebmodules::WriteModule(zebmodules::ReadModuleText(text.str()));
      std::filesystem::path target = out_dir / source.stem().replace_extension(".mod");
      std::ofstream out(target, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      if (!out) {
        std::cerr << target.string() << ": cannot be written\n";
        return 1;
      }
    } catch (const std::exception& e) {
      std::cerr << source.string() << ":" << e.what() << "\n";
      return 1;
    }
  }
  return 0;
}
