// One plug-in parameter: plain value and range, the curve that maps the range onto the
// normalised 0..1 scale of hosts and controls, its step and its display texts.
#pragma once

#include "core/Records.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

enum ParamType : int32_t
{
  kTypeNone = 0,
  kTypeBool = 1,
  kTypeInt = 2,
  kTypeEnum = 3,
  kTypeDouble = 4,
};

struct DisplayText
{
  int32_t value;
  char text[32];
};

class ParamRecord
{
public:
  ParamRecord();
  ~ParamRecord() { displayTexts.FreeStorage(); }
  ParamRecord(const ParamRecord&) = delete;
  ParamRecord& operator=(const ParamRecord&) = delete;

  void InitDouble(const char* name, double defaultValue, double minValue, double maxValue, double stepValue,
                  const char* label = "", const char* group = "");

  double GetNormalized() const;
  double GetNormalized(double plainValue) const;
  double FromNormalized(double normalized) const;
  // The plain value on the parameter's curve, before stepped types round it to their step.
  double Unstepped(double normalized) const;
  // Whether the parameter shows a text of its own (rather than a number) for the value.
  bool HasDisplayTextFor(double plainValue) const;
  // Values that are not finite leave the parameter unchanged: NaN never reaches a unit.
  void SetNormalized(double normalized);
  void Set(double plainValue);

  // The text for the current value, or for any plain value.
  void GetDisplayText(char* out, size_t outSize) const { GetDisplayTextFor(Value(), out, outSize); }
  void GetDisplayTextFor(double plainValue, char* out, size_t outSize) const;
  bool SetDisplayText(int32_t forValue, const char* text);
  int NDisplayTexts() const { return displayTexts.Size() / static_cast<int32_t>(sizeof(DisplayText)); }

  const char* GetName() const { return name; }
  const char* GetLabel() const { return label; }
  const char* GetGroup() const { return group; }
  ParamType Type() const { return type; }
  // The value is read and written atomically: hosts set it from any thread (their audio
  // thread too) without a lock, while others read it.
  double Value() const { return std::atomic_ref<const double>(value).load(std::memory_order_relaxed); }
  double GetMin() const { return min; }
  double GetMax() const { return max; }
  double GetShape() const { return shape; }
  double GetDefault() const { return defaultValue; }
  double GetStep() const { return step; }
  int32_t GetDisplayPrecision() const { return displayPrecision; }
  bool GetCanAutomate() const { return canAutomate; }
  void SetCanAutomate(bool can) { canAutomate = can; }
  bool GetNegateDisplay() const { return negateDisplay; }
  void SetNegateDisplay(bool negate) { negateDisplay = negate; }

  static int32_t PrecisionFromStep(double step);

  // The fields, in the order in which a parameter is described to hosts: kind, value and
  // range first, then the texts.
  ParamType type;
  alignas(8) double value;
  double min;
  double max;
  double step;
  double shape;
  double defaultValue;
  int32_t displayPrecision;
  char name[32];
  char label[32];
  char group[32];
  bool negateDisplay;
  bool canAutomate;
  HeapBuffer displayTexts;

  // What a plain value becomes when set: held inside [min, max].
  double Held(double v) const;

private:
  void Store(double v) { std::atomic_ref<double>(value).store(v, std::memory_order_relaxed); }
};
