// kvboard: writes a large board for timing a caller's search as a whole
// process (tools/search_session.sh runs the door on it).
//   kvboard DIR [AREAS [FILES_PER_AREA]]     (default 500 areas of 1000 files)
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "testsupport/large_board.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s DIR [AREAS [FILES_PER_AREA]]\n", argv[0]);
    return 2;
  }
  testsupport::LargeBoardSize size;
  if (argc > 2) size.areas = static_cast<std::uint16_t>(std::atoi(argv[2]));
  if (argc > 3) size.files_per_area = std::atoi(argv[3]);
  if (size.areas < 1 || size.files_per_area < 1) {
    std::fprintf(stderr, "%s: AREAS and FILES_PER_AREA must be at least 1\n", argv[0]);
    return 2;
  }
  try {
    testsupport::WriteLargeBoard(argv[1], size);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s: %s\n", argv[0], failure.what());
    return 1;
  }
  return 0;
}
