/* The reference for the configuration program's start: a plain ncurses
   program that draws one box with a caption and a line of text the size of
   the dialog, then waits for a key. */
#include <curses.h>
#include <locale.h>

int main(void) {
  setlocale(LC_ALL, "");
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
  return 0;
}
