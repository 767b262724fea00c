// Reading back what was saved under the VNC server's settings key.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/wintypes.h"

// The bytes of value `name` of HKLM\Software\Veltrona\kalVNCSrv (its type in
// *type when given); nothing when the key or the value is missing.
std::optional<std::vector<BYTE>> StoredSetting(LPCWSTR name, DWORD* type = nullptr);
// A 32-bit value as the registry stores it (little-endian).
std::vector<BYTE> LittleEndian(DWORD value);
// The 8 bytes the program stores for a password typed as `text`.
std::vector<BYTE> EncodedPassword(const CString& text);

class CVncServerSettings;

// All nine values of the settings key, by name (nothing for a missing one),
// read through a freshly opened registry.
using StoredSettingsMap = std::map<std::u16string, std::optional<std::vector<BYTE>>>;
StoredSettingsMap StoredSettings();
// Fills `s` with one of two complete configurations (variant 0 or 1) that
// differ in every value, passwords included.
void ConfigureVariant(CVncServerSettings& s, int variant);
// Saves that configuration as a run of the program would; FALSE when it failed.
bool SaveVariant(int variant);
// What the store holds after a save of that configuration.
StoredSettingsMap VariantAsStored(int variant);
