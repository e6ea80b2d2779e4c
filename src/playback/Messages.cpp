/*
 * Defines the shared name that begin() sets and clearQueue reads.
 */
#include "playback/Messages.h"

QString currentMessageName;
