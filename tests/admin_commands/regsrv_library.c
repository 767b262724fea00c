/* A module for the self-registration tests. Built three ways: with a
   registration entry that succeeds, one that fails, and none. The entry
   leaves a mark in the file named by REGSRV_MARKER, so a test sees it ran. */
#include <stdio.h>
#include <stdlib.h>

#ifdef REGSRV_ENTRY
int DllRegisterServer(void) {
  const char* marker = getenv("REGSRV_MARKER");
  if (marker != NULL) {
    FILE* f = fopen(marker, "w");
    if (f != NULL) fclose(f);
  }
#ifdef REGSRV_FAILS
  return (int)0x80004005u; /* E_FAIL */
#else
  return 0;
#endif
}
#endif

int RegsrvLibraryPresent(void) { return 1; }
