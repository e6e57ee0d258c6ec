// The about tab: the logo with two eyes that glow with the output level, the team credit,
// a link button with its address written under it, and the plug-in format's logo.
#include "editor/PanelTable.h"

#include <cstring>

using namespace Halvaren;

// The project's web address, opened by the link button and shown under it. Packagers set
// their own with -DQX_PROJECT_ADDRESS="...".
#ifndef QX_PROJECT_ADDRESS
#define QX_PROJECT_ADDRESS "https://quarnix.example.org/"
#endif

namespace
{
constexpr const char* kProjectAddress = QX_PROJECT_ADDRESS;

// The address as the text under the button shows it: without its scheme, to fit.
const char* ShownAddress(const char* address)
{
  const char* rest = std::strstr(address, "://");
  return rest ? rest + 3 : address;
}

constexpr const EditorImage& kFormatLogo = QuarnixBindingTraits::kVst2 ? Images::kVstLogo : Images::kVst3Logo;
constexpr int32_t kEditorCentreX = Quarnix::kEditorWidth / 2;
} // namespace

void Quarnix::BuildAboutTab()
{
  if (!editorGraphics)
    return;
  const PanelStrips strips(*editorGraphics, {Images::kLogo, Images::kTeamText, Images::kLinkIcon, kFormatLogo});
  const IBitmapStrip& icon = strips.Get(Images::kLinkIcon);
  // The images are centred on the editor's middle, each by its own width.
  const auto centred = [&](const EditorImage& image) { return kEditorCentreX - strips.Get(image).FrameWidth() / 2; };
  PanelRow link = Special(RowKind::kUrlButton, 445, 575, Images::kLinkIcon);
  link.text = kProjectAddress;
  PanelRow address = Label(445, 570 + icon.FrameHeight(), icon.FrameWidth(), 16, ShownAddress(kProjectAddress));
  // The eyes lie under the logo, which leaves their areas clear.
  PanelRow leftEyeRow = SpecialRect(RowKind::kEye, 188, 186, 72, 34).Kept(Keep<&Quarnix::leftEye>);
  PanelRow rightEyeRow = SpecialRect(RowKind::kEye, 320, 186, 72, 34).Kept(Keep<&Quarnix::rightEye>);
  rightEyeRow.direction = 1;
  const PanelRow rows[] = {
      link,
      address,
      leftEyeRow,
      rightEyeRow,
      Image(centred(Images::kLogo), 50, Images::kLogo),
      Image(centred(Images::kTeamText), 420, Images::kTeamText),
      Image(centred(kFormatLogo), 590, kFormatLogo),
  };
  BuildPanelRows(*this, AboutTabList, strips, rows);
  for (const int32_t index : AboutTabList)
    editorGraphics->GetControl(index)->Hide(true);
}
