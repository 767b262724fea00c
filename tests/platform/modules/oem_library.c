/* A device library for the module tests: one export, as a device's maker
   would ship it. */
unsigned int GetOemId(void) { return 0x4F454D31u; }
