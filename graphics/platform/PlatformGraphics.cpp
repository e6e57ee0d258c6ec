/*
 * Hands out the editor's graphics object: a maker installed through SetGraphicsMaker wins, else
 * the platform's window layer is built, else null. The module hooks pass the instance handle on
 * (on Windows only) and empty the shared caches.
 */
#include "graphics/platform/PlatformGraphics.h"

#include "graphics/IGraphics.h"

#include <atomic>

#if defined(_WIN32)
#include "graphics/win32/IGraphicsWin.h"
#elif defined(QX_X11_WINDOWS)
#include "graphics/x11/IGraphicsX11.h"
#endif

namespace
{
std::atomic<GraphicsMaker> gMaker{nullptr};
}

IGraphics* MakePlatformGraphics(IEffectBase* plug, int32_t width, int32_t height, int32_t fps)
{
  // The acquire load pairs with the release store in SetGraphicsMaker, so a maker installed on
  // another thread is seen complete.
  if (GraphicsMaker maker = gMaker.load(std::memory_order_acquire))
    return maker(plug, width, height, fps);
#if defined(_WIN32)
  return new IGraphicsWin(plug, width, height, fps);
#elif defined(QX_X11_WINDOWS)
  return new IGraphicsX11(plug, width, height, fps);
#else
  return nullptr;
#endif
}

void SetGraphicsMaker(GraphicsMaker maker)
{
  gMaker.store(maker, std::memory_order_release);
}

void GraphicsModuleLoaded(void* moduleHandle)
{
#if defined(_WIN32)
  SetGraphicsModuleHandle(moduleHandle);
#else
  (void)moduleHandle;
#endif
}

void GraphicsModuleUnloading()
{
  IGraphics::EmptyFontCache();
  IGraphics::EmptyBitmapCache();
}
