// The exit status of kalVNCCfg: one table for the dialog and the scripted
// options, so a script can tell what happened. --help prints the same table.
#pragma once

enum KalVncCfgExit {
  kExitSaved = 0,            // OK saved the settings, or --show printed them
  kExitCancelled = 1,        // Cancel, Escape or the close box: nothing saved
  kExitNoDisplay = 2,        // no display a person can use (the framework's code)
  kExitUsage = 3,            // a bad option, key or value: nothing written
  kExitSaveRefused = 4,      // the registry refused the save or could not be read
  kExitServiceNotRunning = 5 // the administrative service does not answer
};
