/*
 * Serves the module's VST 3 plug-in factory: one shared instance guarded by a global lock, classes
 * added by a setup callback, and class information copied into the SDK's fixed-size fields.
 * AcquireShared either adds a reference to the living factory or builds, sets up and publishes a
 * new one. release clears the shared pointer under the same lock before deleting, so the next
 * acquisition starts afresh. createInstance finds a class by its cid and hands back the interface
 * the host asked for.
 */
#include "vst3/PluginFactory.h"

#include <cstring>
#include <mutex>
#include <new>

namespace Steinberg {

namespace {
// Guards the shared factory pointer and every factory's reference count, so that a
// final release and a new acquisition never interleave.
std::mutex gFactoryLock;
// Null whenever no shared factory lives.
CPluginFactory* gSharedFactory = nullptr;
} // namespace

// The whole field is zeroed first, so everything after the text is padding. At most size - 1 bytes
// are copied, so a size of 4 and "abcdef" give "abc" and a terminator.
void CopyToField(char8* field, int32 size, const char8* text)
{
  if (!field || size <= 0)
    return;
  std::memset(field, 0, static_cast<size_t>(size));
  if (!text)
    return;
  int32 n = 0;
  while (n + 1 < size && text[n])
    ++n;
  std::memcpy(field, text, static_cast<size_t>(n));
}

// Each byte is zero-extended to one UTF-16 unit, with no multi-byte decoding. A size of 3 and
// "Hi!" give 'H', 'i', 0, and the rest of a longer field is zeroed.
void WidenToField(char16* field, int32 size, const char8* text)
{
  if (!field || size <= 0)
    return;
  int32 n = 0;
  if (text)
    for (; n + 1 < size && text[n]; ++n)
      field[n] = static_cast<char16>(static_cast<unsigned char>(text[n]));
  for (int32 i = n; i < size; ++i)
    field[i] = 0;
}

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : factoryInfo_(info)
{
  // A caller may fill these fields to the end, so the last unit is forced to a terminator.
  factoryInfo_.vendor[PFactoryInfo::kNameSize - 1] = 0;
  factoryInfo_.url[PFactoryInfo::kURLSize - 1] = 0;
  factoryInfo_.email[PFactoryInfo::kEmailSize - 1] = 0;
}

CPluginFactory::~CPluginFactory()
{
  if (hostContext_)
    hostContext_->release();
}

IPluginFactory* CPluginFactory::AcquireShared(const PFactoryInfo& info, Setup setup)
{
  std::lock_guard<std::mutex> lock(gFactoryLock);
  if (gSharedFactory)
  {
    ++gSharedFactory->refCount_;
    return gSharedFactory;
  }
  // Allocation failure yields null to the caller instead of throwing.
  CPluginFactory* factory = new (std::nothrow) CPluginFactory(info);
  if (!factory)
    return nullptr;
  // setup runs while the lock is held, so a concurrent acquirer waits and then sees a factory
  // whose classes are already registered.
  if (setup)
    setup(*factory);
  // refCount_ starts at 1, and that reference is the caller's.
  gSharedFactory = factory;
  return factory;
}

bool CPluginFactory::HasShared()
{
  std::lock_guard<std::mutex> lock(gFactoryLock);
  return gSharedFactory != nullptr;
}

bool CPluginFactory::registerClass(const PClassInfo2& info, CreateFunction create, void* context)
{
  if (!create)
    return false;
  ClassEntry entry{info, create, context};
  // Every text field ends in a terminator, whatever the caller filled in.
  entry.info.category[PClassInfo::kCategorySize - 1] = 0;
  entry.info.name[PClassInfo::kNameSize - 1] = 0;
  entry.info.subCategories[PClassInfo2::kSubCategoriesSize - 1] = 0;
  entry.info.vendor[PClassInfo2::kVendorSize - 1] = 0;
  entry.info.version[PClassInfo2::kVersionSize - 1] = 0;
  entry.info.sdkVersion[PClassInfo2::kVersionSize - 1] = 0;
  try
  {
    // An allocation failure in push_back is caught and reported as false.
    classes_.push_back(entry);
  }
  catch (...)
  {
    return false;
  }
  return true;
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  QUERY_INTERFACE(iid, obj, FUnknown::iid, IPluginFactory)
  QUERY_INTERFACE(iid, obj, IPluginFactory::iid, IPluginFactory)
  QUERY_INTERFACE(iid, obj, IPluginFactory2::iid, IPluginFactory2)
  QUERY_INTERFACE(iid, obj, IPluginFactory3::iid, IPluginFactory3)
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API CPluginFactory::addRef()
{
  std::lock_guard<std::mutex> lock(gFactoryLock);
  return static_cast<uint32>(++refCount_);
}

uint32 PLUGIN_API CPluginFactory::release()
{
  int32 left;
  {
    std::lock_guard<std::mutex> lock(gFactoryLock);
    // Only the shared factory clears the global pointer. A factory constructed directly leaves it
    // untouched.
    left = --refCount_;
    if (left == 0 && gSharedFactory == this)
      gSharedFactory = nullptr;
  }
  // Deletion happens outside the lock. The destructor releases the host context.
  if (left == 0)
    delete this;
  // Extra releases past zero report 0, not a negative count.
  return static_cast<uint32>(left < 0 ? 0 : left);
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
  if (!info)
    return kInvalidArgument;
  std::memcpy(info, &factoryInfo_, sizeof(PFactoryInfo));
  return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses()
{
  return static_cast<int32>(classes_.size());
}

const PClassInfo2* CPluginFactory::Entry(int32 index) const
{
  // An out-of-range index gives null, which each info query turns into kInvalidArgument.
  return index >= 0 && index < static_cast<int32>(classes_.size()) ? &classes_[static_cast<size_t>(index)].info
                                                                    : nullptr;
}

namespace {
// The fields every form of the class information shares.
template <class Info>
void CopyIdentity(Info& out, const PClassInfo2& c)
{
  std::memcpy(out.cid, c.cid, sizeof(TUID));
  out.cardinality = c.cardinality;
  CopyToField(out.category, PClassInfo::kCategorySize, c.category);
}
} // namespace

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
  const PClassInfo2* c = Entry(index);
  if (!info || !c)
    return kInvalidArgument;
  *info = PClassInfo();
  CopyIdentity(*info, *c);
  CopyToField(info->name, PClassInfo::kNameSize, c->name);
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
  const PClassInfo2* c = Entry(index);
  if (!info || !c)
    return kInvalidArgument;
  // The stored record is copied whole, since registerClass already terminated its text fields.
  std::memcpy(info, c, sizeof(PClassInfo2));
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
  const PClassInfo2* c = Entry(index);
  if (!info || !c)
    return kInvalidArgument;
  // Widened here rather than by the SDK's helper, which writes one unit past a field
  // whose text fills it.
  *info = PClassInfoW();
  CopyIdentity(*info, *c);
  WidenToField(info->name, PClassInfo::kNameSize, c->name);
  info->classFlags = c->classFlags;
  // Sub-categories stay 8-bit in the Unicode form and are copied, not widened.
  CopyToField(info->subCategories, PClassInfoW::kSubCategoriesSize, c->subCategories);
  WidenToField(info->vendor, PClassInfoW::kVendorSize, c->vendor);
  WidenToField(info->version, PClassInfoW::kVersionSize, c->version);
  WidenToField(info->sdkVersion, PClassInfoW::kVersionSize, c->sdkVersion);
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !iid)
    return kInvalidArgument;
  for (const ClassEntry& entry : classes_)
  {
    // The full 16-byte TUID must match.
    if (std::memcmp(entry.info.cid, cid, sizeof(TUID)) != 0)
      continue;
    FUnknown* instance = nullptr;
    try
    {
      instance = entry.create(entry.context);
    }
    catch (...)
    {
      instance = nullptr;
    }
    // A creator that returns null and one that throws are both reported as kOutOfMemory.
    if (!instance)
      return kOutOfMemory;
    // The creation reference is dropped after the host's interface took its own.
    const tresult result = instance->queryInterface(iid, obj);
    instance->release();
    // On failure the host's pointer stays null, and the instance dies with the release above.
    if (result != kResultOk)
      *obj = nullptr;
    return result;
  }
  // No registered class has this cid.
  return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown* context)
{
  // The new context gains its reference before the old one loses its, so passing the same context
  // twice keeps it alive.
  if (context)
    context->addRef();
  if (hostContext_)
    hostContext_->release();
  hostContext_ = context;
  return kResultOk;
}

} // namespace Steinberg
