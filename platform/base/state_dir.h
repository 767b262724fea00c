// The device state directory: every piece of persistent state of the emulated
// device (registry, clock offset, window registrations) lives here.
// $DEVICE_STATE_DIR, else $XDG_STATE_HOME/quintara-device, else
// ~/.local/state/quintara-device, the home coming from the password database
// when HOME is unset. Created owner-only when missing.
//
// Other users may share this host, so the directory is trusted only when it is
// a real directory (not a link), owned by this user or by root, and writable by
// no one else; every directory above it must be owned by this user or root and
// be writable by no one else unless it is sticky (as /tmp is). A root-owned
// directory that root set up read-only for everyone is trusted for reading.
#pragma once

#include <string>

// Host path of the directory, created if needed. Empty when it cannot be
// created or is not to be trusted; `error` then says why.
std::string DeviceStateDir(std::string* error = nullptr);
// For readers: creates nothing. The path when the directory is trusted or does
// not exist yet (`exists` tells which); empty when it is not to be trusted.
std::string ExistingDeviceStateDir(std::string* error, bool* exists);
// The configured path, without checking or creating anything. Empty when
// there is no home directory to put it in.
std::string DeviceStateDirPath();
// Whether `path` is a directory this user may trust with its state, by the
// rules above (the directory itself, not the ones above it); `error` says why not.
bool IsTrustedDirectory(const std::string& path, std::string* error);
