// Who a plug-in says it is: the names, four-character codes and version numbers that
// hosts show and store. Hosts key saved projects and presets on the ids and the VST 3
// class id, so these values never change between releases of one product.
#pragma once

#include <cstdint>

constexpr int32_t FourCC(char a, char b, char c, char d)
{
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24 |
                              static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16 |
                              static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8 |
                              static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

struct ProductIdentity
{
  const char* effectName; // the plug-in's name in host menus
  const char* makerName;  // the vendor
  int32_t uniqueId;       // the plug-in's four-character id
  int32_t makerId;        // the vendor's four-character id
  int32_t version;        // 0x00MMmmpp: major, minor, patch
};

// Quarnix itself.
inline constexpr ProductIdentity kQuarnixProduct{"Quarnix 1.8 FREE", "Halvaren", FourCC('w', 'b', '6', '3'),
                                                 FourCC('V', 'a', 'k', 'r'), 0x00010800};

// The name and build number the configuration record carries in every state and program
// file.
inline constexpr const char* kQuarnixConfigName = "Quarnix";
inline constexpr int32_t kQuarnixBuild = 5160;

// What the VST 3 module's class entry and factory say beyond the common identity.
namespace QuarnixVst3
{
// Bytes 0-7 are the product's own; 8-15 are the maker id and the plug-in id as text.
inline constexpr char kClassId[16] = {'\x51', '\x58', '\x38', '\x1A', '\x7C', '\x22', '\x4E', '\x95',
                                      'V',    'a',    'k',    'r',    'w',    'b',    '6',    '3'};
inline constexpr const char* kCategory = "Audio Module Class";
inline constexpr const char* kSubCategories = "Fx|Distortion|Filter";
// The full version with the build number, as the class entry shows it.
inline constexpr const char* kVersionText = "1.8.0.5160";
// The SDK version the class entry reports; hosts compare it, so it stays that of the
// first release.
inline constexpr const char* kSdkVersionText = "VST 3.6.9";
inline constexpr const char* kVendorUrl = "https://www.halvaren.com";
inline constexpr const char* kVendorEmail = "mailto:info@halvaren.com";
} // namespace QuarnixVst3
