#include "door/archive/viewer/archiver_run.h"

namespace kelvane {

ArchiverEnd RunArchiver(DoorSession&, const ArchiverRun&) {
  return ArchiverEnd::kNotStarted;
}

}  // namespace kelvane
