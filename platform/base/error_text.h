// Text for the platform's result codes, for messages a user reads.
#pragma once

#include "platform/base/wintypes.h"

#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000

// With FORMAT_MESSAGE_FROM_SYSTEM: copies the text of result code `messageId`
// into `buffer` (zero-terminated, cut to `size`) and returns its length; 0
// with ERROR_INVALID_PARAMETER for other sources, ERROR_MR_MID_NOT_FOUND for
// a code without text. Only the flags above are understood; `source`,
// `languageId` and `arguments` are ignored.
DWORD FormatMessage(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size,
                    void* arguments);
