/*
 * Tests the plug-in factory the module exports. The factory is shared and kept alive by reference
 * counts, and it is built only once even when many threads request it first. The tests also cover
 * its class descriptions in the plain, second and Unicode forms, the termination of every text
 * field, and instance creation. Each test takes factory references through GetPluginFactory and
 * hands all of them back with ReleaseAll before it ends. Later tests begin by asserting that
 * Vst3Module::HasFactory is false, so one leaked reference makes them fail.
 */
#include "TestEffect.h"

#include "vst3/VST3Module.h"
#include "vst3/WideText.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <thread>
#include <vector>

using namespace Steinberg;

// The SDK's module entry points of this platform.
extern "C"
{
#if defined(_WIN32)
  bool InitDll();
  bool ExitDll();
#else
  bool ModuleEntry(void*);
  bool ModuleExit();
#endif
}

namespace
{
// Calls the platform's entry point and returns its result; outside Windows no module handle is
// passed, only nullptr.
bool EnterModule()
{
#if defined(_WIN32)
  return InitDll();
#else
  return ModuleEntry(nullptr);
#endif
}

bool LeaveModule()
{
#if defined(_WIN32)
  return ExitDll();
#else
  return ModuleExit();
#endif
}

// Releases every reference a test took, so that each test starts without a factory.
void ReleaseAll(IPluginFactory* f, int references)
{
  // The count must match the references the caller holds exactly: the factory is destroyed when
  // its count reaches zero, and one release too many would touch a freed object.
  for (int i = 0; i < references; ++i)
    f->release();
}

std::u16string Text(const char16* t)
{
  // Reads up to the first zero unit and retypes it so it can be compared with u"" literals.
  return std::u16string(reinterpret_cast<const char16_t*>(t));
}
} // namespace

TEST(Vst3Factory, OneSharedFactoryWhileReferenced)
{
  // A factory left over from an earlier test would make the counts below wrong.
  ASSERT_FALSE(Vst3Module::HasFactory());
  EXPECT_TRUE(EnterModule());
  // Each request adds one reference, so after these two calls the shared factory holds two.
  IPluginFactory* a = GetPluginFactory();
  IPluginFactory* b = GetPluginFactory();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  // Two references: one more makes three, and two releases leave one.
  EXPECT_EQ(a->addRef(), 3u);
  EXPECT_EQ(a->release(), 2u);
  // Leaving the module leaves the factory as it is.
  EXPECT_TRUE(LeaveModule());
  // Leaving the module did not drop a reference: two minus one leaves one.
  EXPECT_EQ(a->release(), 1u);
  EXPECT_TRUE(Vst3Module::HasFactory());
  EXPECT_EQ(a->release(), 0u);
  // Released to nothing: the next request builds a new, working factory.
  EXPECT_FALSE(Vst3Module::HasFactory());
  IPluginFactory* c = GetPluginFactory();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->countClasses(), 1);
  ReleaseAll(c, 1);
  EXPECT_FALSE(Vst3Module::HasFactory());
}

TEST(Vst3Factory, FirstRequestFromManyThreads)
{
  // Eight threads race for the first request, and each takes one reference. That leaves got[0] at
  // 8, addRef then returns 9, and nine releases bring it to zero.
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
  EXPECT_FALSE(Vst3Module::HasFactory());
}

TEST(Vst3Factory, ClassInformation)
{
  IPluginFactory* f = GetPluginFactory();
  PFactoryInfo factoryInfo;
  ASSERT_EQ(f->getFactoryInfo(&factoryInfo), kResultOk);
  EXPECT_STREQ(factoryInfo.vendor, "Halvaren");
  EXPECT_EQ(factoryInfo.flags, 16);
  // The last unit of url and email must be 0 whatever text, if any, is set.
  EXPECT_EQ(factoryInfo.url[PFactoryInfo::kURLSize - 1], 0);
  EXPECT_EQ(factoryInfo.email[PFactoryInfo::kEmailSize - 1], 0);
  ASSERT_EQ(f->countClasses(), 1);

  // Each FUnknownPtr asks the factory for the newer interface and holds a reference while set;
  // both must be offered.
  FUnknownPtr<IPluginFactory2> f2(f);
  FUnknownPtr<IPluginFactory3> f3(f);
  ASSERT_TRUE(f2);
  ASSERT_TRUE(f3);
  PClassInfo2 info;
  ASSERT_EQ(f2->getClassInfo2(0, &info), kResultOk);
  // Only the upper 8 of the 16 class-id bytes are compared with the fixed text.
  EXPECT_EQ(std::memcmp(info.cid + 8, "Vakrwb63", 8), 0);
  EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.name, "Quarnix 1.8 FREE");
  EXPECT_EQ(info.classFlags, 2u);
  EXPECT_STREQ(info.subCategories, "Fx|Distortion|Filter");
  // The class reports an empty vendor even though the factory itself reports one.
  EXPECT_STREQ(info.vendor, "");
  EXPECT_STREQ(info.version, "1.8.0.5160");
  EXPECT_STREQ(info.sdkVersion, "VST 3.6.9");

  PClassInfo plain;
  ASSERT_EQ(f->getClassInfo(0, &plain), kResultOk);
  // The plain and extended descriptions must name the same class.
  EXPECT_EQ(std::memcmp(plain.cid, info.cid, 16), 0);
  EXPECT_STREQ(plain.category, "Audio Module Class");
  EXPECT_STREQ(plain.name, "Quarnix 1.8 FREE");

  PClassInfoW wide;
  ASSERT_EQ(f3->getClassInfoUnicode(0, &wide), kResultOk);
  EXPECT_EQ(Text(wide.name), u"Quarnix 1.8 FREE");
  EXPECT_EQ(Text(wide.version), u"1.8.0.5160");
  EXPECT_EQ(Text(wide.sdkVersion), u"VST 3.6.9");
  // In the Unicode form subCategories stays an 8-bit field, unlike name, version and sdkVersion.
  EXPECT_STREQ(wide.subCategories, "Fx|Distortion|Filter");

  // Only one class exists, so 1 and -1 are both out of range.
  EXPECT_EQ(f2->getClassInfo2(1, &info), kInvalidArgument);
  EXPECT_EQ(f->getClassInfo(-1, &plain), kInvalidArgument);
  ReleaseAll(f, 1);
}

namespace
{
// The text fills the field's start and zeros the whole rest, the last unit included.
template <class Char>
bool EndsInZeros(const Char* field, size_t size)
{
  // n counts the units before the first zero, capped at size.
  size_t n = 0;
  while (n < size && field[n])
    ++n;
  for (size_t i = n; i < size; ++i)
    if (field[i] != 0)
      return false;
  // False when no zero falls inside the field. With size 4, "ab\0\0" gives n 2 and true, and
  // "abcd" gives n 4 and false.
  return n < size;
}
} // namespace

TEST(Vst3Factory, TextsAlwaysEndInATerminator)
{
  // An over-long text is cut to the field, which still ends in 0.
  char16 wide[4];
  // A field of 4 units keeps 3 characters plus the terminator, so "abcdef" becomes "abc".
  WidenToField(wide, 4, "abcdef");
  EXPECT_EQ(Text(wide), u"abc");
  // The byte 0xE9 is widened to the unit 0xE9 by value, not decoded as a multi-byte sequence.
  WidenToField(wide, 4, "\xE9");
  EXPECT_EQ(wide[0], 0xE9);

  // Every text the host reads, in every form, ends inside its field.
  IPluginFactory* f = GetPluginFactory();
  FUnknownPtr<IPluginFactory3> f3(f);
  ASSERT_TRUE(f3);
  PFactoryInfo factory;
  // Filling with a nonzero byte means any unit the call leaves untouched makes EndsInZeros fail.
  std::memset(static_cast<void*>(&factory), 'y', sizeof factory);
  ASSERT_EQ(f->getFactoryInfo(&factory), kResultOk);
  EXPECT_TRUE(EndsInZeros(factory.vendor, PFactoryInfo::kNameSize));
  EXPECT_TRUE(EndsInZeros(factory.url, PFactoryInfo::kURLSize));
  EXPECT_TRUE(EndsInZeros(factory.email, PFactoryInfo::kEmailSize));
  PClassInfo2 info;
  std::memset(static_cast<void*>(&info), 'z', sizeof info);
  ASSERT_EQ(f3->getClassInfo2(0, &info), kResultOk);
  // Each field is paired with its own size; a failing field's text is printed with the failure.
  for (auto [field, size] : {std::pair<const char8*, size_t>{info.category, PClassInfo::kCategorySize},
                             {info.name, PClassInfo::kNameSize},
                             {info.subCategories, PClassInfo2::kSubCategoriesSize},
                             {info.vendor, PClassInfo2::kVendorSize},
                             {info.version, PClassInfo2::kVersionSize},
                             {info.sdkVersion, PClassInfo2::kVersionSize}})
    EXPECT_TRUE(EndsInZeros(field, size)) << field;
  PClassInfoW w;
  std::memset(static_cast<void*>(&w), 'w', sizeof w);
  ASSERT_EQ(f3->getClassInfoUnicode(0, &w), kResultOk);
  // Category and subCategories stay 8-bit in the wide description, so they are checked apart from
  // the 16-bit fields below.
  EXPECT_TRUE(EndsInZeros(w.category, PClassInfo::kCategorySize));
  EXPECT_TRUE(EndsInZeros(w.subCategories, PClassInfoW::kSubCategoriesSize));
  for (auto [field, size] : {std::pair<const char16*, size_t>{w.name, PClassInfo::kNameSize},
                             {w.vendor, PClassInfoW::kVendorSize},
                             {w.version, PClassInfoW::kVersionSize},
                             {w.sdkVersion, PClassInfoW::kVersionSize}})
    EXPECT_TRUE(EndsInZeros(field, size));
  ReleaseAll(f, 1);
}

TEST(Vst3Factory, CreatesSingleComponentEffects)
{
  IPluginFactory* f = GetPluginFactory();
  PClassInfo info;
  ASSERT_EQ(f->getClassInfo(0, &info), kResultOk);

  void* obj = nullptr;
  ASSERT_EQ(f->createInstance(info.cid, Vst::IComponent::iid, &obj), kResultOk);
  ASSERT_NE(obj, nullptr);
  // liveInstances counts TestEffect objects not yet destroyed, so exactly one was built.
  EXPECT_EQ(TestEffect::liveInstances, 1);
  auto* component = static_cast<Vst::IComponent*>(obj);
  // Each FUnknownPtr adds a reference; they are set to nullptr below so that the host's reference
  // is the last one.
  FUnknownPtr<Vst::IEditController> controller(component);
  FUnknownPtr<Vst::IAudioProcessor> processor(component);
  FUnknownPtr<Vst::IUnitInfo> units(component);
  FUnknownPtr<Vst::IProcessContextRequirements> requirements(component);
  FUnknownPtr<Vst::IConnectionPoint> connection(component);
  EXPECT_TRUE(controller);
  EXPECT_TRUE(processor);
  EXPECT_TRUE(units);
  // Processor and controller are one object: the SDK offers the host no connection.
  EXPECT_FALSE(connection);
  // The context fields that the transport record and tempo sync read are asked for.
  ASSERT_TRUE(requirements);
  using R = Vst::IProcessContextRequirements;
  const uint32 needed = R::kNeedTempo | R::kNeedTimeSignature | R::kNeedProjectTimeMusic |
                        R::kNeedBarPositionMusic | R::kNeedCycleMusic | R::kNeedTransportState;
  // Only the needed bits are checked; the plug-in may ask for more context fields.
  EXPECT_EQ(requirements->getProcessContextRequirements() & needed, needed);
  controller = nullptr;
  processor = nullptr;
  units = nullptr;
  requirements = nullptr;
  // The host's reference is the only one left.
  EXPECT_EQ(component->release(), 0u);
  EXPECT_EQ(TestEffect::liveInstances, 0);

  // An all-zero id is not the plug-in's class, and obj is preset to a nonzero value to show that a
  // failed call writes nullptr.
  TUID other = {};
  obj = reinterpret_cast<void*>(1);
  EXPECT_NE(f->createInstance(other, Vst::IComponent::iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);

  // The global flag makes the next creation fail; it is reset at once so later creations succeed.
  gCreateFails = true;
  obj = reinterpret_cast<void*>(1);
  EXPECT_NE(f->createInstance(info.cid, Vst::IComponent::iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
  gCreateFails = false;

  // Instances created from several threads at once.
  std::vector<std::thread> threads;
  // Each of the six threads creates its own instance and stores it in its own slot; each is
  // released once below, so none is left alive.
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
