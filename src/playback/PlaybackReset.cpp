#include "playback/PlaybackReset.h"

#include "playback/AudioController.h"
#include "playback/BeatDetector.h"
#include "playback/DisplayWriters.h"
#include "playback/MediaPlayer.h"
#include "playback/Messages.h"
#include "playback/Messaging.h"
#include "playback/PlayQueue.h"
#include "playback/PlayState.h"
#include "playback/PlaybackDevices.h"
#include "playback/PlaybackModes.h"
#include "playback/QueueRunner.h"
#include "playback/RandomPicks.h"
#include "playback/SelectorState.h"
#include "playback/SongFolderWait.h"
#include "playback/SoundOutput.h"
#include "playback/TrackPlayer.h"
#include "playback/VisualizerProcessing.h"
#include "playback/Volume.h"

void resetPlaybackEngineForTesting()
{
    resetPlayQueueForTesting();
    resetPlaybackModesForTesting();
    resetQueueRunnerForTesting();
    resetSongFolderWaitForTesting();
    resetSelectorStateForTesting();
    resetMessagingForTesting();
    resetDisplayWritersForTesting();
    resetTrackPlayerForTesting();
    resetVolumeForTesting();
    resetSoundOutputForTesting();
    seedRandomPicksForTesting(std::nullopt);
    currentMessageName.clear();
    playState.reset(PlayState::nothingPlaying);
}

void resetPlaybackFloorForTesting()
{
    resetPlaybackEngineForTesting();
    resetPlaybackDevicesForTesting();
    resetMediaPlayersForTesting();
    resetAudioControllerGlobalsForTesting();
    resetBeatDetectorForTesting();
    resetVisualizerProcessingForTesting();
}
