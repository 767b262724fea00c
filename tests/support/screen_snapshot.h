// Golden screens: a terminal picture compared with a checked-in snapshot. A
// snapshot holds the text, then the background colour of every cell, then the
// colour of every character, so fills (progress bars, highlights) and dimming
// are checked too.
//
// After a deliberate change, QUINTARA_UPDATE_SNAPSHOTS=1 rewrites the files.
#pragma once

#include <string>

#include "platform/terminal/cell_screen.h"

// The snapshot text of `cells`.
std::string DescribeScreen(const CellScreen& cells);
// Compares `cells` with the snapshot file `directory`/`name`.txt.
void ExpectSnapshot(const std::string& directory, const std::string& name, const CellScreen& cells);
