// The module's plug-in factory: factory information, the registered classes and the
// creation of instances. The module keeps one shared factory; a host that releases it
// to zero references and asks again gets a new one.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <vector>

namespace Steinberg {

class CPluginFactory : public IPluginFactory3
{
public:
  using CreateFunction = FUnknown* (*)(void* context);
  using Setup = void (*)(CPluginFactory& factory);

  explicit CPluginFactory(const PFactoryInfo& info);
  virtual ~CPluginFactory();
  CPluginFactory(const CPluginFactory&) = delete;
  CPluginFactory& operator=(const CPluginFactory&) = delete;

  // The module's one factory: a reference to the living one, or, when there is none, a
  // new one that setup fills (the caller receives its first reference). Thread-safe.
  static IPluginFactory* AcquireShared(const PFactoryInfo& info, Setup setup);
  static bool HasShared();

  bool registerClass(const PClassInfo2& info, CreateFunction create, void* context = nullptr);

  // FUnknown
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) SMTG_OVERRIDE;
  uint32 PLUGIN_API addRef() SMTG_OVERRIDE;
  uint32 PLUGIN_API release() SMTG_OVERRIDE;

  // IPluginFactory, IPluginFactory2, IPluginFactory3
  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) SMTG_OVERRIDE;
  int32 PLUGIN_API countClasses() SMTG_OVERRIDE;
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) SMTG_OVERRIDE;
  tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) SMTG_OVERRIDE;
  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) SMTG_OVERRIDE;
  tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) SMTG_OVERRIDE;
  tresult PLUGIN_API setHostContext(FUnknown* context) SMTG_OVERRIDE;

private:
  struct ClassEntry
  {
    PClassInfo2 info;
    CreateFunction create;
    void* context;
  };

  const PClassInfo2* Entry(int32 index) const;

  PFactoryInfo factoryInfo_;
  std::vector<ClassEntry> classes_;
  FUnknown* hostContext_ = nullptr;
  int32 refCount_ = 1;
};

// Copies a text into a fixed-size SDK field: cut to fit, zero-padded, always terminated.
void CopyToField(char8* field, int32 size, const char8* text);
// The same for a UTF-16 field, each byte widened.
void WidenToField(char16* field, int32 size, const char8* text);

} // namespace Steinberg
