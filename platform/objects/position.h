// POSITION: an opaque place in a list or map, handed out and taken back by
// the collection classes. Null means "no place" (before the head or past the end).
#pragma once

struct CollectionPlace;
typedef CollectionPlace* POSITION;
