#include "app/commands/session.h"

namespace kelo {

TXAppSession::TXAppSession(TXProjectLocking locking) {
  m_system.Initialize();
  Project().SetLocking(locking);
}

}  // namespace kelo
