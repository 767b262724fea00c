/* The reference for the configuration program's start: a plain ncurses
   program that draws one box the size of the dialog, then waits for a key. */
#include <locale.h>

#include "box_dialog.h"

int main(void) {
  setlocale(LC_ALL, "");
  DrawBoxAndWait();
  return 0;
}
