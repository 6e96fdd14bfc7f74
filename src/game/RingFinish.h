#pragma once

#include "game/Ring.h"

// The finish ring at the bottom of a level. Its collider's object carries the tag "RingFinish";
// its spin time and start angle are those of its template.
class RingFinish : public Ring
{
};
