/*
 * Builds the starting kit by replacing just the per-voice settings; swing, accent, drive, volume
 * and the sequencer switch keep the defaults declared in KitSettings.
 */
#include "KitSettings.h"

KitSettings defaultKitSettings()
{
    KitSettings kit;
    // Rows match DrumVoiceIndex by position, so reordering either moves sounds to other voices.
    kit.voices = { {
        { 0.0f, 0.5f, 0.45f, 0.95f, 0.0f },   // Kick
        { 0.0f, 0.4f, 0.55f, 0.65f, 0.0f },   // Snare
        { 0.0f, 0.45f, 0.5f, 0.7f, 0.05f },   // Clap
        { 0.0f, 0.3f, 0.5f, 0.55f, -0.25f },  // Rim
        { 0.0f, 0.3f, 0.6f, 0.55f, 0.2f },    // Closed Hat
        { 0.0f, 0.45f, 0.55f, 0.5f, -0.2f },  // Open Hat
        { 0.0f, 0.5f, 0.4f, 0.6f, -0.3f },    // Tom
        { 0.0f, 0.35f, 0.6f, 0.45f, 0.35f },  // Shaker
    } };
    return kit;
}
