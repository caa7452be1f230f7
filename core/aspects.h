#pragma once

// Aspects: small classes that name a kind of event and carry its data. A
// notification wraps one aspect object and reaches every observer subscribed to
// the aspect's class or to one of its ancestors (AnyAspect: every aspect).
//
// Aspect classes form a tree described at run time by AspectClass records, so
// that a subscription can name a class as a value:
//
//   class TXMyAspect : public TXChangedAspect {
//    public:
//     KELO_ASPECT(TXMyAspect, TXChangedAspect)
//     int value = 0;
//   };
//   observable.Subscribe(TXMyAspect::StaticClass(), callback);

#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace kelo {

struct AspectClass {
  std::string_view name;
  const AspectClass* parent;  // null only for the root

  // True when this class is c or inherits from it.
  bool InheritsFrom(const AspectClass& c) const {
    for (const AspectClass* k = this; k; k = k->parent)
      if (k == &c) return true;
    return false;
  }
};

// The root of every class: a subscription to it receives every aspect.
const AspectClass& AnyAspect();
// Marks a subscription removed during a dispatch; no aspect inherits from it.
const AspectClass& DeletedObserverAspect();

#define KELO_ASPECT(Name, Parent)                                    \
  static const ::kelo::AspectClass& StaticClass() {                 \
    static const ::kelo::AspectClass c{#Name, &Parent::StaticClass()}; \
    return c;                                                        \
  }                                                                  \
  const ::kelo::AspectClass& Class() const override { return StaticClass(); }

// The root of the framework's plain objects.
class TXObject {
 public:
  virtual ~TXObject() = default;
  static const AspectClass& StaticClass();
  virtual const AspectClass& Class() const { return StaticClass(); }
};

class TXCustomAspect : public TXObject {
 public:
  KELO_ASPECT(TXCustomAspect, TXObject)
};

class TXAppTerminateAspect : public TXCustomAspect {
 public:
  KELO_ASPECT(TXAppTerminateAspect, TXCustomAspect)
};
class TXAppTerminatedAspect : public TXCustomAspect {
 public:
  KELO_ASPECT(TXAppTerminatedAspect, TXCustomAspect)
};
class TXAppCustomActivateAspect : public TXCustomAspect {
 public:
  KELO_ASPECT(TXAppCustomActivateAspect, TXCustomAspect)
  explicit TXAppCustomActivateAspect(int32_t v = 0) : value(v) {}
  int32_t value;
};
class TXAppOpenAspect : public TXCustomAspect {
 public:
  KELO_ASPECT(TXAppOpenAspect, TXCustomAspect)
  explicit TXAppOpenAspect(int32_t v = 0) : value(v) {}
  int32_t value;
};

class TXObjectStateAspect : public TXCustomAspect {
 public:
  KELO_ASPECT(TXObjectStateAspect, TXCustomAspect)
};
class TXDestroyingAspect : public TXObjectStateAspect {
 public:
  KELO_ASPECT(TXDestroyingAspect, TXObjectStateAspect)
};

class TXSystemAspect : public TXCustomAspect {
 public:
  KELO_ASPECT(TXSystemAspect, TXCustomAspect)
};
class TXSystemTimeChangedAspect : public TXSystemAspect {
 public:
  KELO_ASPECT(TXSystemTimeChangedAspect, TXSystemAspect)
};

class TXTimeAspect : public TXCustomAspect {
 public:
  KELO_ASPECT(TXTimeAspect, TXCustomAspect)
};
class TXTimeExactMinuteAspect : public TXTimeAspect {
 public:
  KELO_ASPECT(TXTimeExactMinuteAspect, TXTimeAspect)
  TXTimeExactMinuteAspect(double t = 0, int16_t v = 0) : time(t), value(v) {}
  double time;  // days since 30 December 1899
  int16_t value;
};
class TXTimeMinuteAspect : public TXTimeAspect {
 public:
  KELO_ASPECT(TXTimeMinuteAspect, TXTimeAspect)
};
class TXTimeHourAspect : public TXTimeAspect {
 public:
  KELO_ASPECT(TXTimeHourAspect, TXTimeAspect)
};
class TXTimeDayAspect : public TXTimeAspect {
 public:
  KELO_ASPECT(TXTimeDayAspect, TXTimeAspect)
};
class TXTimeChangedAspect : public TXTimeAspect {
 public:
  KELO_ASPECT(TXTimeChangedAspect, TXTimeAspect)
};
class TXTimeTickAspect : public TXTimeAspect {
 public:
  KELO_ASPECT(TXTimeTickAspect, TXTimeAspect)
  explicit TXTimeTickAspect(uint8_t f = 0) : flag(f) {}
  uint8_t flag;
};

class TXRequestActionAspect : public TXCustomAspect {
 public:
  KELO_ASPECT(TXRequestActionAspect, TXCustomAspect)
  TXRequestActionAspect(int32_t a = 0, int32_t p = 0) : action(a), parameter(p) {}
  int32_t action;
  int32_t parameter;
  int32_t result = 0;
};
class TXActionAspect : public TXCustomAspect {
 public:
  KELO_ASPECT(TXActionAspect, TXCustomAspect)
  TXActionAspect(int32_t a = 0, int32_t p = 0) : action(a), parameter(p) {}
  int32_t action;
  int32_t parameter;
};

class TXChangedAspect : public TXCustomAspect {
 public:
  KELO_ASPECT(TXChangedAspect, TXCustomAspect)
};
class TXSizeChangedAspect : public TXChangedAspect {
 public:
  KELO_ASPECT(TXSizeChangedAspect, TXChangedAspect)
};
class TXMovingAspect : public TXChangedAspect {
 public:
  KELO_ASPECT(TXMovingAspect, TXChangedAspect)
};
class TXMovedAspect : public TXChangedAspect {
 public:
  KELO_ASPECT(TXMovedAspect, TXChangedAspect)
};
class TXShownAspect : public TXChangedAspect {
 public:
  KELO_ASPECT(TXShownAspect, TXChangedAspect)
};
class TXHiddenAspect : public TXChangedAspect {
 public:
  KELO_ASPECT(TXHiddenAspect, TXChangedAspect)
};
class TXFocusChangedAspect : public TXChangedAspect {
 public:
  KELO_ASPECT(TXFocusChangedAspect, TXChangedAspect)
};

class TXOperationAspect : public TXCustomAspect {
 public:
  KELO_ASPECT(TXOperationAspect, TXCustomAspect)
};
class TXCustomOperationTerminatedAspect : public TXOperationAspect {
 public:
  KELO_ASPECT(TXCustomOperationTerminatedAspect, TXOperationAspect)
  TXCustomOperationTerminatedAspect(std::string name = {}, TXErrorData e = {})
      : operationName(std::move(name)), error(std::move(e)) {}
  std::string operationName;
  TXErrorData error;
};
class TXOperationTerminatedAspect : public TXOperationAspect {
 public:
  KELO_ASPECT(TXOperationTerminatedAspect, TXOperationAspect)
  TXOperationTerminatedAspect(std::string name = {}, TXErrorData e = {})
      : operationName(std::move(name)), error(std::move(e)) {}
  std::string operationName;
  TXErrorData error;
};

class TXProgressAspect : public TXOperationAspect {
 public:
  KELO_ASPECT(TXProgressAspect, TXOperationAspect)
};
class TXProgressSectionChangedAspect : public TXProgressAspect {
 public:
  KELO_ASPECT(TXProgressSectionChangedAspect, TXProgressAspect)
  explicit TXProgressSectionChangedAspect(std::string text = {}) : sectionText(std::move(text)) {}
  std::string sectionText;
};
class TXProgressStyleChangedAspect : public TXProgressAspect {
 public:
  KELO_ASPECT(TXProgressStyleChangedAspect, TXProgressAspect)
  explicit TXProgressStyleChangedAspect(uint8_t s = 0) : style(s) {}
  uint8_t style;
};
class TXProgressChangedAspect : public TXProgressAspect {
 public:
  KELO_ASPECT(TXProgressChangedAspect, TXProgressAspect)
  explicit TXProgressChangedAspect(int32_t p = 0) : position(p) {}
  int32_t position;  // 0..1000
};

}  // namespace kelo
