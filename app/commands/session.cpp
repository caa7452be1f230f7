/*
 * Tracks whether a project is open for the session. The constructor wraps the project
 * initialisation hook, so New and Open mark the project open and arm the 12-image notice. A close
 * notification clears the open flag.
 */
#include "app/commands/session.h"

namespace kelo {

TXAppSession::TXAppSession(TXProjectLocking locking) {
  m_system.Initialize();
  Project().SetLocking(locking);
  // The project initialisation opens the project before the document resets its pack.
  auto init = std::move(Project().OnInitProject);
  Project().OnInitProject = [this, init = std::move(init)](TXProjectManager& manager) {
    m_projectOpen = true;
    m_noticeArmed = true;
    if (init) init(manager);
  };
  Project().Notifications().Subscribe(TXProjectClosedAspect::StaticClass(),
                                      ObserverCallback::Of<&TXAppSession::OnClosed>(this));
}

TXAppSession::~TXAppSession() {
  Project().Notifications().UnsubscribeObject(this);
  Project().OnInitProject = nullptr;
}

void TXAppSession::OnClosed(TXNotification&) { m_projectOpen = false; }

bool TXAppSession::TakeTwelveImageNotice() {
  // 13 slots are 12 pictures plus the empty slot.
  if (!m_noticeArmed || Pack().Fotos().Count() != 13) return false;
  m_noticeArmed = false;
  return true;
}

}  // namespace kelo
