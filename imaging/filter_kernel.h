#pragma once

// Resampling kernels: persistent objects holding one value, the radius a (a
// 32-bit float), with a weight function w(x) that is 0 for |x| >= a. All
// arithmetic is in 32-bit floats so that weight tables come out the same on
// every machine. Weight tables are shared only between kernels of the same class
// and radius.
//
//   TXFilterKernel          radius 1, fixed; the tent w(x) = 1 - |x|
//   TXSizableFilterKernel   radius 3 after creation and Reset; SetRadius limits
//                           values above 4 to 4 and turns exactly 0 into 1
//   TXLanczosKernel         as the sizable kernel, with the Lanczos window
//                           w(x) = a sin(t) sin(t / a) / t^2, t = pi |x|

#include "persist/persistent.h"

namespace kelo {

class TXFilterKernel : public TXPersistent {
  KELO_PERSISTENT(TXFilterKernel)
 public:
  TXFilterKernel() = default;

  float Radius() const { return m_radius; }
  // The fixed kernel ignores a new radius.
  virtual void SetRadius(float) {}
  // Back to the radius of a new kernel.
  void Reset() override { m_radius = 1.0f; }
  // From another kernel: its radius, through the radius setter.
  bool AssignFrom(const TXPersistent& source) override;

  virtual float Weight(float x) const;

 protected:
  explicit TXFilterKernel(float radius) : m_radius(radius) {}
  float m_radius = 1.0f;
};

class TXSizableFilterKernel : public TXFilterKernel {
  KELO_PERSISTENT(TXSizableFilterKernel)
 public:
  TXSizableFilterKernel() : TXFilterKernel(3.0f) {}
  void SetRadius(float radius) override;
  void Reset() override { m_radius = 3.0f; }
};

class TXLanczosKernel : public TXSizableFilterKernel {
  KELO_PERSISTENT(TXLanczosKernel)
 public:
  TXLanczosKernel() = default;
  explicit TXLanczosKernel(float radius) { SetRadius(radius); }
  float Weight(float x) const override;
};

// The process-wide kernels: the Lanczos radius-3 kernel for importing pictures and
// making thumbnails, and the page-drawing quality table (index 0: no kernel, plain
// stretch drawing; index 1: Lanczos radius 2; any other index: no kernel).
const TXFilterKernel& ImportKernel();
const TXFilterKernel* PageQualityKernel(int quality);

}  // namespace kelo
