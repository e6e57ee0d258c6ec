#include "vst3/VST3Module.h"

#include "core/Mutex.h"
#include "plugin/Product.h"
#include "vst3/IEffectVST3.h"
#include "vst3/PluginFactory.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

using namespace Steinberg;

namespace
{
void* gModuleHandle = nullptr;


PClassInfo2 MakeClassInfo()
{
  PClassInfo2 info;
  std::memcpy(info.cid, QuarnixVst3::kClassId, sizeof(TUID));
  info.cardinality = PClassInfo::kManyInstances;
  CopyToField(info.category, PClassInfo::kCategorySize, QuarnixVst3::kCategory);
  CopyToField(info.name, PClassInfo::kNameSize, kQuarnixProduct.effectName);
  info.classFlags = Vst::kSimpleModeSupported;
  CopyToField(info.subCategories, PClassInfo2::kSubCategoriesSize, QuarnixVst3::kSubCategories);
  CopyToField(info.vendor, PClassInfo2::kVendorSize, "");
  CopyToField(info.version, PClassInfo2::kVersionSize, QuarnixVst3::kVersionText);
  CopyToField(info.sdkVersion, PClassInfo2::kVersionSize, QuarnixVst3::kSdkVersionText);
  return info;
}

PFactoryInfo MakeFactoryInfo()
{
  PFactoryInfo info;
  CopyToField(info.vendor, PFactoryInfo::kNameSize, kQuarnixProduct.makerName);
  CopyToField(info.url, PFactoryInfo::kURLSize, QuarnixVst3::kVendorUrl);
  CopyToField(info.email, PFactoryInfo::kEmailSize, QuarnixVst3::kVendorEmail);
  info.flags = PFactoryInfo::kUnicode;
  return info;
}

// Constructors touch module-wide caches: instances are made one at a time.
FUnknown* CreateEffect(void*)
{
  static Mutex creationLock;
  MutexLock lock(creationLock);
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

void RegisterClasses(CPluginFactory& factory)
{
  factory.registerClass(Vst3Module::ClassInfo(), CreateEffect);
}

void RecordModuleHandle()
{
#if defined(_WIN32)
  if (!gModuleHandle)
  {
    HMODULE module = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&RecordModuleHandle), &module))
      gModuleHandle = module;
  }
#endif
}
} // namespace

namespace Vst3Module
{
const PClassInfo2& ClassInfo()
{
  static const PClassInfo2 info = MakeClassInfo();
  return info;
}

const PFactoryInfo& FactoryInfo()
{
  static const PFactoryInfo info = MakeFactoryInfo();
  return info;
}

void* ModuleHandle()
{
  return gModuleHandle;
}
} // namespace Vst3Module

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
  if (reason == DLL_PROCESS_ATTACH)
    gModuleHandle = instance;
  return TRUE;
}
#endif

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
  return CPluginFactory::AcquireShared(Vst3Module::FactoryInfo(), RegisterClasses);
}

bool InitDll()
{
  RecordModuleHandle();
  return true;
}

bool ExitDll()
{
  return true;
}
