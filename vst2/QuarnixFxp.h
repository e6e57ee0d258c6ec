// The plug-in's FXP program files: the current program saved as a chunk program, and
// chunk or parameter programs loaded into the current program. The plug-in's program-file
// controller calls these in the VST 2 build.
#pragma once

class Quarnix;

namespace Halvaren
{
bool SaveFxp(Quarnix& plug, const char* path);
bool LoadFxp(Quarnix& plug, const char* path);
} // namespace Halvaren
