// The device state directory: every piece of persistent state of the emulated
// device (registry, clock offset, window registrations) lives here.
// $DEVICE_STATE_DIR, else $XDG_STATE_HOME/quintara-device, else
// ~/.local/state/quintara-device. Created owner-only when missing.
#pragma once

#include <string>

// Host path of the directory, created if needed. Empty when it cannot be
// created; `error` then says why.
std::string DeviceStateDir(std::string* error = nullptr);
// The same path without creating anything.
std::string DeviceStateDirPath();
