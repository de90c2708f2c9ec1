// WIDEVIEW itself: the adapter check, the viewer with its set-up, frame loop
// and end, and the credits.
//
// Everything runs on the emulated PC: the viewer programs the display
// through its ports and BIOS, installs `KeyboardHook` in the keyboard vector
// and paces itself on the vertical retrace, so one pass of the frame loop is
// one displayed frame.
#pragma once

#include <cstdint>

#include "wideview/frame_loop.h"
#include "wideview/pc.h"
#include "wideview/picture.h"

namespace wideview {

// True when the EGA information service found an EGA-class adapter on a
// colour display.
bool HasColourEga(const EgaInformation& info);

class Viewer {
 public:
  Viewer(Pc& pc, const Picture& picture);
  Viewer(const Viewer&) = delete;  // the installed hook points at this one
  Viewer& operator=(const Viewer&) = delete;

  // Installs the keyboard hook, sets the text mode with 8-dot cells on a VGA,
  // hides the cursor, sets the row length and copies the picture in.
  void SetUp();
  // Runs frames until Esc was pressed.
  void RunFrameLoop();
  // Sets the display to start at picture pixel `scroll_pos` and waits for the
  // retrace that takes it over.
  void Show(std::int16_t scroll_pos);
  // Sets the text mode again and restores the keyboard vector.
  void End();

  ScrollState& State() { return state_; }

 private:
  Pc& pc_;
  Picture picture_;
  ScrollState state_;
  Pc::KeyboardVector saved_keyboard_vector_;
};

// The whole program: the adapter check, then the viewer or the adapter
// message, then the credits. Returns the exit code, always 0.
int RunWideView(Pc& pc, const Picture& picture);

}  // namespace wideview
