/*
 * Draws one bordered window with ncurses, waits for one key, then gives the terminal back.
 */
#include "box_dialog.h"

#include <curses.h>

void DrawBoxAndWait(void) {
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  WINDOW* w = newwin(23, 86, 0, 0);
  box(w, 0, 0);
  mvwaddstr(w, 0, 2, " Quintara Configuration ");
  mvwaddstr(w, 21, 40, "OK  Cancel  Help");
  wrefresh(w);
  wgetch(w);
  delwin(w);
  endwin();
}
