// The pointer's walks that the window layers' tooltip tests take over the same three
// controls: "Drive" at (10, 10)-(40, 40) and "Tone" at (60, 10)-(90, 40) with tips, one
// without at (110, 10)-(140, 40), the rest background, in an editor of 200 x 100. Each
// layer's rig plays the steps its own way; what shows after each rest is shared.
#pragma once

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"

#include <vector>

namespace tipwalk
{
// One step of the pointer: a move to (x, y), leaving the window, or a rest after which
// the named tip shows ("" : none shows).
struct Step
{
  enum Kind
  {
    kMove,
    kLeave,
    kRest,
  } kind;
  int x = 0, y = 0;
  const char* tip = "";
};

inline Step Move(int x, int y) { return {Step::kMove, x, y}; }
inline Step Leave() { return {Step::kLeave}; }
inline Step Rest(const char* tip) { return {Step::kRest, 0, 0, tip}; }

// Attaches the three controls, each made by make(name, rect).
template <class Make>
void AttachWalkControls(IGraphics& graphics, Make make)
{
  IControl* drive = make("drive", IRectangle(10, 10, 40, 40));
  drive->SetTooltip("Drive");
  IControl* tone = make("tone", IRectangle(60, 10, 90, 40));
  tone->SetTooltip("Tone");
  graphics.AttachControl(drive);
  graphics.AttachControl(tone);
  graphics.AttachControl(make("plain", IRectangle(110, 10, 140, 40)));
}

struct PointerWalk
{
  const char* what;
  std::vector<Step> steps;
};

// Resting on a control shows its tip however the pointer arrived.
inline std::vector<PointerWalk> WalksToATip()
{
  return {
      {"arriving in one move", {Move(20, 20), Rest("Drive")}},
      {"moving on inside the control", {Move(15, 15), Move(20, 20), Move(30, 25), Rest("Drive")}},
      {"leaving the window and coming back", {Move(20, 20), Leave(), Move(22, 22), Rest("Drive")}},
      {"leaving for the background and coming back",
       {Move(20, 20), Move(50, 70), Move(25, 20), Move(26, 21), Rest("Drive")}},
      {"straight from a control whose tip shows",
       {Move(20, 20), Rest("Drive"), Move(65, 20), Move(70, 25), Rest("Tone")}},
      {"back to the control whose tip showed, by another control",
       {Move(20, 20), Rest("Drive"), Move(70, 20), Move(20, 20), Move(21, 21), Rest("Drive")}},
      {"after a tip showed and the window was left",
       {Move(20, 20), Rest("Drive"), Leave(), Move(20, 25), Rest("Drive")}},
  };
}

// Where there is no text to show (a control without a tip, the background) nothing shows,
// not even after a tip showed elsewhere: a tip never shows empty.
inline std::vector<PointerWalk> WalksToNoTip()
{
  return {
      {"a control without a tip", {Move(120, 20), Rest("")}},
      {"the background", {Move(50, 70), Rest("")}},
      {"a control without a tip, straight from one whose tip shows",
       {Move(20, 20), Rest("Drive"), Move(115, 20), Move(120, 25), Rest("")}},
      {"the background, straight from a control whose tip shows",
       {Move(20, 20), Rest("Drive"), Move(50, 70), Move(55, 75), Rest("")}},
  };
}
} // namespace tipwalk
