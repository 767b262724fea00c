// What a terminal in a locale without UTF-8 shows in place of the marks
// that need it.
#pragma once

#include "platform/terminal/cell_screen.h"

// Whether `ch` is a check box's mark (unchecked, checked, indeterminate).
bool IsCheckMark(char32_t ch);
// Whether `ch` is a box-drawing character.
inline bool IsLineCharacter(char32_t ch) { return ch >= 0x2500 && ch <= 0x257F; }

// Check boxes, drawn as a mark, a blank and the label, become "[ ] ", "[X] "
// or "[-] " and the label: the label moves two cells right, over the blanks
// after it. Where a border or other text leaves no room, its last character
// that fits gives way to the mark of a cut text.
void BracketCheckMarks(CellScreen& cells);
