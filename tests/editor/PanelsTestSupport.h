// The plug-in with its editor as the panel tests drive it: natively on the headless
// graphics object with the images read from resources/ (EditorTestSupport.h), under
// Windows on the window layer with the images embedded in the test program.
#pragma once

#include "graphics/IGraphics.h"
#include "plugin/Quarnix.h"

#if defined(_WIN32)
#include "plugin/QuarnixTestSupport.h"

#include <memory>
#else
#include "EditorTestSupport.h"
#endif

namespace paneltest
{
#if defined(_WIN32)
struct Panels
{
  std::unique_ptr<Quarnix> plug = std::make_unique<Quarnix>();
  IGraphics& Graphics() { return *plug->GetGraphics(); }
};
#else
struct Panels : qxtest::EditorPlug
{
  IGraphics& Graphics() { return *gui; }
};
#endif
} // namespace paneltest
