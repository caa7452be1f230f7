#pragma once

// Carrying a script out: the part of running an installation that the script
// model decides (which items run, what a failure does, where undo
// counterparts go). The machine does the work (install_machine.h).

#include "package/install_machine.h"

namespace kelo {

class TXCustomUI;

enum class TXUIItemOutcome {
  ioDone,     // the item succeeded
  ioSkipped,  // its Condition does not hold in the machine's modes
  ioFailed,   // it failed with eoIgnore or eoShow; the script goes on
  ioAborted,  // it failed with eoAbort; the script stops
};

// Runs one item: skips it unless it applies to machine.Modes(); executes it;
// hands its undo counterpart to machine.RecordUndo on success; on failure,
// eoShow and eoAbort report through machine.ShowFailure. An exception from
// the item or the machine counts as a failure (ecGeneral).
TXUIItemOutcome RunScriptItem(TXUICustomItem& item, TXInstallMachine& machine);

// Runs the script's items in list order; false when an item aborted (the
// setup program then rolls back with its undo log).
bool RunScript(const TXCustomUI& script, TXInstallMachine& machine);

// Carries an undo script out in reverse order, every item whatever fails (the
// undo counterparts ignore their errors); true when all succeeded.
bool RunUndoScript(const TXCustomUI& undo, TXInstallMachine& machine);

}  // namespace kelo
