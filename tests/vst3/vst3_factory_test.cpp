#include "TestEffect.h"

#include "vst3/PluginFactory.h"
#include "vst3/VST3Module.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace
{
// Releases every reference a test took, so that each test starts without a factory.
void ReleaseAll(IPluginFactory* f, int references)
{
  for (int i = 0; i < references; ++i)
    f->release();
}

std::u16string Text(const char16* t)
{
  return std::u16string(reinterpret_cast<const char16_t*>(t));
}
} // namespace

TEST(Vst3Factory, OneSharedFactoryWhileReferenced)
{
  ASSERT_FALSE(CPluginFactory::HasShared());
  IPluginFactory* a = GetPluginFactory();
  IPluginFactory* b = GetPluginFactory();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  // Two references: one more makes three, and two releases leave one.
  EXPECT_EQ(a->addRef(), 3u);
  EXPECT_EQ(a->release(), 2u);
  EXPECT_TRUE(ExitDll());
  EXPECT_EQ(a->release(), 1u);
  EXPECT_TRUE(CPluginFactory::HasShared());
  EXPECT_EQ(a->release(), 0u);
  // Released to nothing: the next request builds a new, working factory.
  EXPECT_FALSE(CPluginFactory::HasShared());
  IPluginFactory* c = GetPluginFactory();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->countClasses(), 1);
  ReleaseAll(c, 1);
  EXPECT_FALSE(CPluginFactory::HasShared());
}

TEST(Vst3Factory, FirstRequestFromManyThreads)
{
  std::vector<IPluginFactory*> got(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&got, i] { got[i] = GetPluginFactory(); });
  for (auto& t : threads)
    t.join();
  for (IPluginFactory* f : got)
    EXPECT_EQ(f, got[0]);
  EXPECT_EQ(got[0]->addRef(), 9u);
  ReleaseAll(got[0], 9);
  EXPECT_FALSE(CPluginFactory::HasShared());
}

TEST(Vst3Factory, ClassInformation)
{
  IPluginFactory* f = GetPluginFactory();
  PFactoryInfo factoryInfo;
  ASSERT_EQ(f->getFactoryInfo(&factoryInfo), kResultOk);
  EXPECT_STREQ(factoryInfo.vendor, "Halvaren");
  EXPECT_EQ(factoryInfo.flags, 16);
  EXPECT_EQ(factoryInfo.url[PFactoryInfo::kURLSize - 1], 0);
  EXPECT_EQ(factoryInfo.email[PFactoryInfo::kEmailSize - 1], 0);
  ASSERT_EQ(f->countClasses(), 1);

  FUnknownPtr<IPluginFactory2> f2(f);
  FUnknownPtr<IPluginFactory3> f3(f);
  ASSERT_TRUE(f2);
  ASSERT_TRUE(f3);
  PClassInfo2 info;
  ASSERT_EQ(f2->getClassInfo2(0, &info), kResultOk);
  EXPECT_EQ(std::memcmp(info.cid + 8, "Vakrwb63", 8), 0);
  EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.name, "Quarnix 1.8 FREE");
  EXPECT_EQ(info.classFlags, 2u);
  EXPECT_STREQ(info.subCategories, "Fx|Distortion|Filter");
  EXPECT_STREQ(info.vendor, "");
  EXPECT_STREQ(info.version, "1.8.0.5160");
  EXPECT_STREQ(info.sdkVersion, "VST 3.6.9");

  PClassInfo plain;
  ASSERT_EQ(f->getClassInfo(0, &plain), kResultOk);
  EXPECT_EQ(std::memcmp(plain.cid, info.cid, 16), 0);
  EXPECT_STREQ(plain.category, "Audio Module Class");
  EXPECT_STREQ(plain.name, "Quarnix 1.8 FREE");

  PClassInfoW wide;
  ASSERT_EQ(f3->getClassInfoUnicode(0, &wide), kResultOk);
  EXPECT_EQ(Text(wide.name), u"Quarnix 1.8 FREE");
  EXPECT_EQ(Text(wide.version), u"1.8.0.5160");
  EXPECT_EQ(Text(wide.sdkVersion), u"VST 3.6.9");
  EXPECT_STREQ(wide.subCategories, "Fx|Distortion|Filter");

  EXPECT_EQ(f2->getClassInfo2(1, &info), kInvalidArgument);
  EXPECT_EQ(f->getClassInfo(-1, &plain), kInvalidArgument);
  ReleaseAll(f, 1);
}

TEST(Vst3Factory, TextsAlwaysEndInATerminator)
{
  // An over-long text is cut to the field, which still ends in 0.
  char8 field[8];
  std::memset(field, 'x', sizeof field);
  CopyToField(field, sizeof field, "0123456789");
  EXPECT_STREQ(field, "0123456");
  char16 wide[4];
  WidenToField(wide, 4, "abcdef");
  EXPECT_EQ(Text(wide), u"abc");

  PFactoryInfo info;
  std::memset(static_cast<void*>(&info), 'y', sizeof info);
  CPluginFactory* factory = new CPluginFactory(info);
  PClassInfo2 entry;
  std::memset(static_cast<void*>(&entry), 'z', sizeof entry);
  ASSERT_TRUE(factory->registerClass(entry, [](void*) -> FUnknown* { return nullptr; }));
  PFactoryInfo got;
  factory->getFactoryInfo(&got);
  EXPECT_EQ(std::strlen(got.vendor), size_t(PFactoryInfo::kNameSize - 1));
  PClassInfo2 gotEntry;
  factory->getClassInfo2(0, &gotEntry);
  EXPECT_EQ(std::strlen(gotEntry.sdkVersion), size_t(PClassInfo2::kVersionSize - 1));
  EXPECT_EQ(std::strlen(gotEntry.subCategories), size_t(PClassInfo2::kSubCategoriesSize - 1));
  PClassInfoW gotWide;
  factory->getClassInfoUnicode(0, &gotWide);
  EXPECT_EQ(Text(gotWide.sdkVersion).size(), size_t(PClassInfoW::kVersionSize - 1));
  // A creation that yields nothing fails cleanly.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_NE(factory->createInstance(entry.cid, Vst::IComponent::iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
  factory->release();
}

TEST(Vst3Factory, CreatesSingleComponentEffects)
{
  IPluginFactory* f = GetPluginFactory();
  PClassInfo info;
  ASSERT_EQ(f->getClassInfo(0, &info), kResultOk);
  EXPECT_TRUE(InitDll());

  void* obj = nullptr;
  ASSERT_EQ(f->createInstance(info.cid, Vst::IComponent::iid, &obj), kResultOk);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(TestEffect::liveInstances, 1);
  auto* component = static_cast<Vst::IComponent*>(obj);
  FUnknownPtr<Vst::IEditController> controller(component);
  FUnknownPtr<Vst::IAudioProcessor> processor(component);
  FUnknownPtr<Vst::IUnitInfo> units(component);
  FUnknownPtr<Vst::IConnectionPoint> connection(component);
  EXPECT_TRUE(controller);
  EXPECT_TRUE(processor);
  EXPECT_TRUE(units);
  EXPECT_TRUE(connection);
  controller = nullptr;
  processor = nullptr;
  units = nullptr;
  connection = nullptr;
  // The host's reference is the only one left.
  EXPECT_EQ(component->release(), 0u);
  EXPECT_EQ(TestEffect::liveInstances, 0);

  TUID other = {};
  obj = reinterpret_cast<void*>(1);
  EXPECT_NE(f->createInstance(other, Vst::IComponent::iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);

  gCreateFails = true;
  obj = reinterpret_cast<void*>(1);
  EXPECT_NE(f->createInstance(info.cid, Vst::IComponent::iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
  gCreateFails = false;

  // Instances created from several threads at once.
  std::vector<std::thread> threads;
  std::vector<void*> made(6, nullptr);
  for (size_t i = 0; i < made.size(); ++i)
    threads.emplace_back([&, i] { f->createInstance(info.cid, Vst::IAudioProcessor::iid, &made[i]); });
  for (auto& t : threads)
    t.join();
  for (void* m : made)
  {
    ASSERT_NE(m, nullptr);
    static_cast<Vst::IAudioProcessor*>(m)->release();
  }
  EXPECT_EQ(TestEffect::liveInstances, 0);
  ReleaseAll(f, 1);
}
