// What the window layers' text entry tests type: each session opens the entry over a
// control that takes at most kEntryLength characters, with kEntryText selected, and ends it
// by a key or a press; what the control is handed (or that it is handed nothing) is shared.
// Each layer's rig types and presses its own way.
#pragma once

#include <vector>

namespace entrycase
{
constexpr const char* kEntryText = "Old name";
constexpr int kEntryLength = 12;

struct Step
{
  enum Kind
  {
    kType,
    kEnd,
    kEnter,
    kEscape,
    kPressOutside, // a press on the editor, away from the entry
  } kind;
  const char* text = "";
};

inline Step Type(const char* text) { return {Step::kType, text}; }
inline Step End() { return {Step::kEnd}; }
inline Step Enter() { return {Step::kEnter}; }
inline Step Escape() { return {Step::kEscape}; }
inline Step PressOutside() { return {Step::kPressOutside}; }

struct Session
{
  const char* what;
  std::vector<Step> steps;
  const char* handed; // null: the control is handed nothing
};

// The text opens selected, so typing replaces it; enter hands the text on; escape and a
// press on the editor while typing end the entry without handing anything on.
inline std::vector<Session> Sessions()
{
  return {
      {"typed and entered", {Type("Lead 2"), Enter()}, "Lead 2"},
      {"entered as it opened", {Enter()}, kEntryText},
      {"the end key and more typed", {End(), Type(" B"), Enter()}, "Old name B"},
      {"typed past the control's length", {Type("Lead guitar, doubled"), Enter()}, "Lead guitar,"},
      {"escape", {Type("Lead 2"), Escape()}, nullptr},
      {"a press outside the box", {Type("Lead 2"), PressOutside()}, nullptr},
  };
}
} // namespace entrycase
