// A small host that loads the test module (the binding, its entry points and the test
// plug-in built as a Windows DLL) the way a VST 3 host does.
#include "HostDoubles.h"
#include "ModuleHostSupport.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

using namespace qxtest;

namespace
{
std::wstring ModulePath()
{
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring path(exe);
  // When the path has no separator, npos plus one wraps to 0 and the whole string is erased,
  // leaving the bare module name.
  path.erase(path.find_last_of(L"\\/") + 1);
  return path + Wide(QX_TEST_MODULE_NAME);
}
} // namespace

// The calls follow a host's order: load, find the entry points, InitDll, factory, instance,
// process, save state, then undo each step in reverse up to ExitDll and FreeLibrary.
TEST(Vst3Module, LoadScanCreateProcessUnload)
{
  HMODULE module = LoadLibraryW(ModulePath().c_str());
  ASSERT_NE(module, nullptr);
  using BoolProc = bool (*)();
  using HandleProc = void*(PLUGIN_API*)();
  auto getFactory = Entry<GetFactoryProc>(module, "GetPluginFactory");
  auto initDll = Entry<BoolProc>(module, "InitDll");
  auto exitDll = Entry<BoolProc>(module, "ExitDll");
  auto recorded = Entry<HandleProc>(module, "TestRecordedModuleHandle");
  // Stops before any of the four entry points is called through a null pointer.
  ASSERT_TRUE(getFactory && initDll && exitDll && recorded);
  // The module knows its handle from loading alone, before InitDll.
  EXPECT_EQ(recorded(), static_cast<void*>(module));
  EXPECT_TRUE(initDll());

  IPluginFactory* factory = getFactory();
  ASSERT_NE(factory, nullptr);
  PFactoryInfo info;
  ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Halvaren");
  PClassInfo cls;
  ASSERT_EQ(factory->getClassInfo(0, &cls), kResultOk);
  EXPECT_STREQ(cls.category, "Audio Module Class");
  // The class id is sixteen bytes; only its last eight are compared, with the eight characters
  // given.
  EXPECT_EQ(std::memcmp(cls.cid + 8, "Vakrwb63", 8), 0);

  void* obj = nullptr;
  ASSERT_EQ(factory->createInstance(cls.cid, IComponent::iid, &obj), kResultOk);
  auto* component = static_cast<IComponent*>(obj);
  BareContext context;
  ASSERT_EQ(component->initialize(&context), kResultOk);
  // Both holders query the one component, so the test needs a single object with all three
  // interfaces.
  FUnknownPtr<IAudioProcessor> processor(component);
  FUnknownPtr<IEditController> controller(component);
  ASSERT_TRUE(processor && controller);
  EXPECT_EQ(controller->getParameterCount(), 65);
  component->activateBus(kAudio, kInput, 0, true);
  component->activateBus(kAudio, kOutput, 0, true);
  ProcessSetup setup{kRealtime, kSample32, 32, 44100.0};
  ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
  ASSERT_EQ(component->setActive(true), kResultOk);

  ParamChanges changes;
  // Parameter 0 goes to 0.25 at the block's first sample; with an input of 1.0, every output
  // sample must then read 0.5, and the 9.0 fill would show any sample left unwritten.
  changes.Add(0, {{0, 0.25}});
  HostBus<float> in(2, 40, 1.0f);
  HostBus<float> out(2, 40, 9.0f);
  ProcessData data = BlockData(&in, &out, 40, &changes);
  ASSERT_EQ(processor->process(data), kResultOk);
  for (const auto& ch : out.channels)
    for (float v : ch)
      ASSERT_EQ(v, 0.5f);

  ByteStream state;
  EXPECT_EQ(component->getState(&state), kResultOk);
  EXPECT_EQ(state.bytes.size(), 9828u); // the state, the bypass flag and the tail

  EXPECT_EQ(component->setActive(false), kResultOk);
  EXPECT_EQ(component->terminate(), kResultOk);
  // These holders' references are dropped first; otherwise the component's release below could not
  // return 0.
  processor = nullptr;
  controller = nullptr;
  EXPECT_EQ(component->release(), 0u);
  EXPECT_EQ(factory->release(), 0u);
  // ExitDll comes only after the factory's last reference is gone.
  EXPECT_TRUE(exitDll());
  EXPECT_TRUE(FreeLibrary(module));
}
