// Generates the demo board at build time (run by demo/build_demo_board.sh):
//   make_demo_board stage <stage dir>          the archives' input files
//   make_demo_board board <board dir> <door dir>  the board and KELVANE.CFG
#include <exception>
#include <iostream>
#include <string_view>

#include "demo/demo_board.h"

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "stage" && argc == 3) {
      testsupport::WriteDemoStage(argv[2]);
      return 0;
    }
    if (mode == "board" && argc == 4) {
      testsupport::WriteDemoBoard(argv[2], argv[3], std::cout);
      return 0;
    }
  } catch (const std::exception& error) {
    std::cerr << "make_demo_board: " << error.what() << "\n";
    return 1;
  }
  std::cerr << "usage: make_demo_board stage <stage dir>\n"
               "       make_demo_board board <board dir> <door dir>\n";
  return 2;
}
