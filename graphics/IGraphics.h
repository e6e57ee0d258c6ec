// The graphics object as the plug-in base sees it. The editor's graphics framework
// derives its full interface from this class.
#pragma once

#include <cstdint>

class IEffectBase;

class IGraphics
{
public:
  virtual ~IGraphics() = default;

  // Creates the back buffer and scratch bitmap; called when the graphics is attached.
  virtual void CreateDrawBitmaps() = 0;
  // Passes a parameter value to every control bound to it (and to matching aux entries).
  virtual void UpdateParamControls(int32_t paramIndex, double value, bool isNormalized) = 0;
};
