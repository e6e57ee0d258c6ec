// Where a plug-in gets its editor's graphics object: the window layer's on Windows and in
// the Linux modules (X11), none elsewhere, unless a maker was installed (tests install a
// headless one).
#pragma once

#include <cstdint>

class IEffectBase;
class IGraphics;

using GraphicsMaker = IGraphics* (*)(IEffectBase* plug, int32_t width, int32_t height, int32_t fps);

// A new graphics object for the plug-in, or null when this platform has none.
IGraphics* MakePlatformGraphics(IEffectBase* plug, int32_t width, int32_t height, int32_t fps);
// Replaces the platform's maker for every later MakePlatformGraphics; null restores it.
void SetGraphicsMaker(GraphicsMaker maker);

// The plug-in module's load and unload hooks: at load it records its instance handle,
// which every editor created afterwards loads its images and registers its window class
// through; at unload it empties the module-wide caches, fonts first, then bitmaps.
void GraphicsModuleLoaded(void* moduleHandle);
void GraphicsModuleUnloading();
