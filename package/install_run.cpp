/*
 * Carries script items out on a machine. RunScriptItem turns one item into an outcome, recording
 * its undo counterpart or reporting its failure. RunScript applies it forward and stops at an
 * abort; RunUndoScript applies it backward and keeps going past failures.
 */
#include "package/install_run.h"

#include <exception>

#include "core/errors.h"
#include "package/install_script.h"

namespace kelo {

TXUIItemOutcome RunScriptItem(TXUICustomItem& item, TXInstallMachine& machine) {
  try {
    if (!item.Applies(machine.Modes())) return TXUIItemOutcome::ioSkipped;
    // Cleared after the condition check, so an earlier item's error is never reported as this
    // one's.
    errors::Clear();
    std::unique_ptr<TXUICustomItem> undo;
    bool ok = false;
    try {
      ok = item.Execute(machine, undo);
    } catch (const std::exception& e) {
      errors::SetError(ecGeneral, 0, item.DisplayText() + ": " + e.what());
    }
    if (ok) {
      if (undo) machine.RecordUndo(std::move(undo));
      return TXUIItemOutcome::ioDone;
    }
    TXErrorData error = errors::Current();
    // An item that failed without recording an error still gets an ecGeneral error named by its
    // display text.
    if (error.code == ecNone) {
      error.code = ecGeneral;
      error.text = item.DisplayText();
    }
    switch (item.m_errorOptions) {
      case eoIgnore:
        return TXUIItemOutcome::ioFailed;
      case eoShow:
        machine.ShowFailure(item, error, false);
        return TXUIItemOutcome::ioFailed;
      case eoAbort:
        machine.ShowFailure(item, error, true);
        return TXUIItemOutcome::ioAborted;
    }
    // Reached only for an error option outside the three cases; the item counts as failed and the
    // script goes on.
    return TXUIItemOutcome::ioFailed;
  } catch (const std::exception& e) {
    // The machine itself threw while reporting: the installation cannot go on safely.
    errors::SetError(ecGeneral, 0, item.DisplayText() + ": " + e.what());
    return TXUIItemOutcome::ioAborted;
  }
}

bool RunScript(const TXCustomUI& script, TXInstallMachine& machine) {
  const TXUIObjectList& items = script.Items();
  for (int i = 0; i < items.Count(); ++i) {
    TXUICustomItem* item = items.Item(i);
    // Null entries are skipped, and the first abort ends the loop with the later items unrun.
    if (item && RunScriptItem(*item, machine) == TXUIItemOutcome::ioAborted) return false;
  }
  return true;
}

bool RunUndoScript(const TXCustomUI& undo, TXInstallMachine& machine) {
  const TXUIObjectList& items = undo.Items();
  bool ok = true;
  for (int i = items.Count() - 1; i >= 0; --i) {
    TXUICustomItem* item = items.Item(i);
    if (!item) continue;
    TXUIItemOutcome outcome = RunScriptItem(*item, machine);
    // RunScriptItem runs before the && is evaluated, so one failure never keeps later items from
    // running; a skipped item counts as success.
    ok = ok && (outcome == TXUIItemOutcome::ioDone || outcome == TXUIItemOutcome::ioSkipped);
  }
  return ok;
}

}  // namespace kelo
