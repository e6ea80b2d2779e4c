#pragma once

// Index in the play queue of the current item; -1 before the first item plays.
extern int queuePosition;
