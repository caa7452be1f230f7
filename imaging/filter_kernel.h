#pragma once

// Resampling kernels. A kernel is one value, its radius a (a 32-bit float), and a
// weight function w(x) that is 0 for |x| >= a. All arithmetic is in 32-bit floats
// so that weight tables come out the same on every machine.
//
//   TXFilterKernel          radius 1, fixed; the tent w(x) = 1 - |x|
//   TXSizableFilterKernel   radius 3 after creation and Reset; SetRadius limits
//                           values above 4 to 4 and turns exactly 0 into 1
//   TXLanczosKernel         as the sizable kernel, with the Lanczos window
//                           w(x) = a sin(t) sin(t / a) / t^2, t = pi |x|

#include <memory>
#include <string_view>

namespace kelo {

class TXFilterKernel {
 public:
  TXFilterKernel() = default;
  virtual ~TXFilterKernel() = default;
  TXFilterKernel(const TXFilterKernel&) = delete;
  TXFilterKernel& operator=(const TXFilterKernel&) = delete;

  // The registered class name; weight tables are shared only between kernels of
  // the same class and radius.
  virtual std::string_view ClassName() const { return "TXFilterKernel"; }
  float Radius() const { return m_radius; }
  // The fixed kernel ignores a new radius.
  virtual void SetRadius(float) {}
  // Back to the radius of a new kernel.
  virtual void Reset() { m_radius = 1.0f; }
  // Copies the radius through the radius setter.
  void Assign(const TXFilterKernel& other) { SetRadius(other.Radius()); }

  virtual float Weight(float x) const;

 protected:
  explicit TXFilterKernel(float radius) : m_radius(radius) {}
  float m_radius = 1.0f;
};

class TXSizableFilterKernel : public TXFilterKernel {
 public:
  TXSizableFilterKernel() : TXFilterKernel(3.0f) {}
  std::string_view ClassName() const override { return "TXSizableFilterKernel"; }
  void SetRadius(float radius) override;
  void Reset() override { m_radius = 3.0f; }
};

class TXLanczosKernel : public TXSizableFilterKernel {
 public:
  TXLanczosKernel() = default;
  explicit TXLanczosKernel(float radius) { SetRadius(radius); }
  std::string_view ClassName() const override { return "TXLanczosKernel"; }
  float Weight(float x) const override;
};

// The process-wide kernels: the Lanczos radius-3 kernel for importing pictures and
// making thumbnails, and the page-drawing quality table (index 0: no kernel, plain
// stretch drawing; index 1: Lanczos radius 2; any other index: no kernel).
const TXFilterKernel& ImportKernel();
const TXFilterKernel* PageQualityKernel(int quality);

}  // namespace kelo
