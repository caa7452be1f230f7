/*
 * Implements the resampling kernels: their class registration, how each kind takes a new radius,
 * their weight functions, and the two kernels shared by the whole process. Each StaticClass builds
 * its class info once and names its parent, so the chain runs TXPersistent, TXFilterKernel,
 * TXSizableFilterKernel, TXLanczosKernel. SetRadius is virtual, so AssignFrom and the Lanczos
 * constructor apply whatever limits the receiving kernel's class imposes.
 */
#include "imaging/filter_kernel.h"

#include <cmath>

namespace kelo {

namespace {
// pi as a 32-bit float; tables depend on this exact value.
constexpr float kPi = 3.1415927f;
}  // namespace

const TXClassInfo& TXFilterKernel::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXFilterKernel, TXPersistent>("TXFilterKernel").Build();
  return info;
}

const TXClassInfo& TXSizableFilterKernel::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXSizableFilterKernel, TXFilterKernel>("TXSizableFilterKernel").Build();
  return info;
}

const TXClassInfo& TXLanczosKernel::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXLanczosKernel, TXSizableFilterKernel>("TXLanczosKernel").Build();
  return info;
}

// A source that is not a kernel is refused with false; otherwise its radius goes through this
// kernel's own SetRadius, so the fixed tent stays at 1 and a sizable kernel given 6 ends up at 4.
bool TXFilterKernel::AssignFrom(const TXPersistent& source) {
  auto* kernel = dynamic_cast<const TXFilterKernel*>(&source);
  if (!kernel) return false;
  SetRadius(kernel->Radius());
  return true;
}

float TXFilterKernel::Weight(float x) const {
  const float ax = std::fabs(x);
  // With radius 1, x = 0.25 gives 0.75 and x = -1 gives 0.
  return ax >= m_radius ? 0.0f : 1.0f - ax / m_radius;
}

void TXSizableFilterKernel::SetRadius(float radius) {
  if (std::isnan(radius)) return;  // no radius at all: keep the one we have
  // Examples: 5 becomes 4, 0 becomes 1, 2.5 is kept as it is.
  if (radius > 4.0f) {
    m_radius = 4.0f;
  } else if (radius == 0.0f) {
    m_radius = 1.0f;
  } else {
    m_radius = radius;
  }
}

float TXLanczosKernel::Weight(float x) const {
  // At x = 0, t would be 0 and the formula would divide 0 by 0, so the limit value 1 is returned
  // directly.
  if (x == 0.0f) return 1.0f;
  const float ax = std::fabs(x);
  if (ax >= m_radius) return 0.0f;
  const float t = kPi * ax;
  // With a = 3 and x = 0.5: t = pi/2, num = 3 * 1 * 0.5 = 1.5, t^2 is about 2.467, so the weight
  // is about 0.608.
  const float num = m_radius * std::sin(t) * std::sin(t / m_radius);
  return num / (t * t);
}

const TXFilterKernel& ImportKernel() {
  // A function-local static, built once on first use and returned by reference for the life of the
  // process.
  static const TXLanczosKernel kernel(3.0f);
  return kernel;
}

const TXFilterKernel* PageQualityKernel(int quality) {
  static const TXLanczosKernel kernel(2.0f);
  return quality == 1 ? &kernel : nullptr;
}

}  // namespace kelo
