#pragma once

// Puts the globals of every floor back to their start values, lowest floor first: what a
// test meets in a fresh process. The test main runs it before every test, and
// AppFolderTest at its end, while the test's objects that globals point to still exist.
void resetEveryFloorForTesting();
