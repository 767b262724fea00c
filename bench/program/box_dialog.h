/* The box both reference programs draw: one window the size of the
   configuration dialog with its caption and buttons' text; it waits for a
   key. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void DrawBoxAndWait(void);

#ifdef __cplusplus
}
#endif
