#include "app/qt_waker.h"

#include <QCoreApplication>
#include <QEvent>

namespace kelo {
namespace {
const QEvent::Type kDrainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}  // namespace

TXQtWaker::TXQtWaker(TXCustomEngine& engine) : m_engine(engine) { m_engine.SetWaker(this); }

TXQtWaker::~TXQtWaker() { m_engine.SetWaker(nullptr); }

void TXQtWaker::Wake() {
  if (!m_pending.exchange(true)) QCoreApplication::postEvent(this, new QEvent(kDrainEvent));
}

bool TXQtWaker::event(QEvent* e) {
  if (e->type() != kDrainEvent) return QObject::event(e);
  // Cleared before the drain: a post made by an observer during the drain is
  // delivered by this drain, and a post after it wakes again.
  m_pending = false;
  ++m_drains;
  m_engine.Drain();
  return true;
}

}  // namespace kelo
