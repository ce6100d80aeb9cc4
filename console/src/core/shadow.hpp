// The one diff of the screen, for every device: the shadow of what the device shows, as the
// console last handed it, and the update that brings it to the screen as it is now. The screen's
// damage bits say which rows may have changed; within them the shadow decides, cell by cell.
#pragma once

#include <vector>

#include "core/device.hpp"
#include "vellumix/screen.hpp"

namespace vellumix {

class ScreenShadow {
 public:
  ScreenShadow();

  // The update from what the shadow holds to `screen`, with `bell`; `whole` hands every cell
  // again. From then on the shadow holds `screen`. The update points into the shadow and lasts
  // until the next call. The first update is whole.
  const Update& Diff(const Screen& screen, bool whole, bool bell);

 private:
  ShownCells cells_{};
  std::vector<CellRun> runs_;
  Update update_;
  CursorState cursor_;
  bool known_ = false;  // the shadow holds what the device shows
};

}  // namespace vellumix
