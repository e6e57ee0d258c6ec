#include "vst3/VST3Module.h"

#include "core/Mutex.h"
#include "vst3/IEffectVST3.h"
#include "vst3/PluginFactory.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

using namespace Steinberg;

namespace
{
void* gModuleHandle = nullptr;

// Bytes 0-7 are the product's own; 8-15 are the maker id and the plug-in id as read.
constexpr char8 kClassId[16] = {'\x51', '\x58', '\x38', '\x1A', '\x7C', '\x22', '\x4E', '\x95',
                                'V', 'a', 'k', 'r', 'w', 'b', '6', '3'};

PClassInfo2 MakeClassInfo()
{
  PClassInfo2 info;
  std::memcpy(info.cid, kClassId, sizeof(TUID));
  info.cardinality = PClassInfo::kManyInstances;
  CopyToField(info.category, PClassInfo::kCategorySize, "Audio Module Class");
  CopyToField(info.name, PClassInfo::kNameSize, "Quarnix 1.8 FREE");
  info.classFlags = 2;
  CopyToField(info.subCategories, PClassInfo2::kSubCategoriesSize, "Fx|Distortion|Filter");
  CopyToField(info.vendor, PClassInfo2::kVendorSize, "");
  CopyToField(info.version, PClassInfo2::kVersionSize, "1.8.0.5160");
  CopyToField(info.sdkVersion, PClassInfo2::kVersionSize, "VST 3.6.9");
  return info;
}

PFactoryInfo MakeFactoryInfo()
{
  PFactoryInfo info;
  CopyToField(info.vendor, PFactoryInfo::kNameSize, "Halvaren");
  CopyToField(info.url, PFactoryInfo::kURLSize, "https://www.halvaren.com");
  CopyToField(info.email, PFactoryInfo::kEmailSize, "mailto:info@halvaren.com");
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
