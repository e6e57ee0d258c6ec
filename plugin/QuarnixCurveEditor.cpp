// The plug-in's side of the curve editor, the curve menu, the program-file buttons and
// the oscilloscope.
#include "plugin/Quarnix.h"

using namespace Halvaren;

void Quarnix::UpdateCurveDisplay()
{
  // The curve editor and the curve preview display are the editor's; without them there
  // is nothing to refresh.
}

void Quarnix::UpdateZoomText() {}

// ---- IVrennCurveEditor

void Quarnix::ApplyCurveAction(int32_t) {}

std::string Quarnix::GetLastCurveFile()
{
  return std::string();
}

void Quarnix::ResampleDrawnCurve() {}

bool Quarnix::IsActive()
{
  return audioActive.load(std::memory_order_relaxed);
}

// ---- IVrennDataProvider

int32_t Quarnix::GetCurveType()
{
  return previewStage.distortion.curveType;
}

// ---- IVrennFileController

std::string Quarnix::GetLastProgramFile()
{
  return std::string();
}

bool Quarnix::SaveFxp(const char*)
{
  return false;
}

bool Quarnix::LoadFxp(const char*)
{
  return false;
}

// ---- IScopeController

void Quarnix::SetFreeze(bool) {}
void Quarnix::Zoom(bool, double) {}

int32_t Quarnix::GetDrawMode()
{
  return 0;
}

void Quarnix::SetDrawMode(int32_t) {}

bool Quarnix::IsInputShown()
{
  return false;
}

bool Quarnix::IsOutputShown()
{
  return false;
}

void Quarnix::SetInputShown(double) {}
void Quarnix::SetOutputShown(double) {}
