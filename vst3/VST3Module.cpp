#include "vst3/VST3Module.h"

#include "core/Mutex.h"
#include "graphics/platform/PlatformGraphics.h"
#include "plugin/Product.h"
#include "vst3/IEffectVST3.h"

#include "public.sdk/source/main/pluginfactory.h"

#include <mutex>
#include <new>

using namespace Steinberg;

// Set by the SDK's module entry (dllmain.cpp on Windows, linuxmain.cpp elsewhere).
extern void* moduleHandle;

namespace
{
// Guards the module's factory pointer across a first request and a final release, so
// that two hosts' threads never build two factories and a new request never takes a
// reference on a factory that is being deleted.
std::mutex gFactoryLock;

class ModuleFactory final : public CPluginFactory
{
public:
  using CPluginFactory::CPluginFactory;

  uint32 PLUGIN_API release() SMTG_OVERRIDE
  {
    // The SDK's destructor clears the module's factory pointer.
    std::lock_guard<std::mutex> lock(gFactoryLock);
    return CPluginFactory::release();
  }
};

// Constructors touch module-wide caches: instances are made one at a time.
FUnknown* CreateEffect(void*)
{
  static Mutex creationLock;
  MutexLock lock(creationLock);
  // A host that never called InitDll still gets editors that find the module's images.
  GraphicsModuleLoaded(moduleHandle);
  IEffectVST3* effect = nullptr;
  try
  {
    effect = CreateEffectInstance();
  }
  catch (...)
  {
    effect = nullptr;
  }
  if (!effect)
    return nullptr;
  return static_cast<Vst::IAudioProcessor*>(effect);
}
} // namespace

namespace Vst3Module
{
const PClassInfo2& ClassInfo()
{
  static const PClassInfo2 info(QuarnixVst3::kClassId, PClassInfo::kManyInstances, QuarnixVst3::kCategory,
                                kQuarnixProduct.effectName, Vst::kSimpleModeSupported,
                                QuarnixVst3::kSubCategories, "", QuarnixVst3::kVersionText,
                                QuarnixVst3::kSdkVersionText);
  return info;
}

const PFactoryInfo& FactoryInfo()
{
  static const PFactoryInfo info(kQuarnixProduct.makerName, QuarnixVst3::kVendorUrl, QuarnixVst3::kVendorEmail,
                                 PFactoryInfo::kUnicode);
  return info;
}

void* ModuleHandle()
{
  return moduleHandle;
}

bool HasFactory()
{
  std::lock_guard<std::mutex> lock(gFactoryLock);
  return gPluginFactory != nullptr;
}
} // namespace Vst3Module

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
  std::lock_guard<std::mutex> lock(gFactoryLock);
  if (gPluginFactory)
  {
    gPluginFactory->addRef();
    return gPluginFactory;
  }
  auto* factory = new (std::nothrow) ModuleFactory(Vst3Module::FactoryInfo());
  if (!factory)
    return nullptr;
  factory->registerClass(&Vst3Module::ClassInfo(), CreateEffect);
  gPluginFactory = factory;
  return factory;
}

// Load and unload work of the module, run by the SDK's entry points. The module handle
// is already recorded by then; nothing else needs doing.
bool InitModule()
{
  GraphicsModuleLoaded(moduleHandle);
  return true;
}

bool DeinitModule()
{
  GraphicsModuleUnloading();
  return true;
}
