/*
 * Turns a MIDI file into a buffer of PCM as fast as it can be computed, without a sound device.
 * Render silences the synthesizer's log, picks the first readable font, then builds settings,
 * synth and player in that order, since each needs the one before. It pulls blocks until the
 * player stops or the length limit is reached, and releases the objects in reverse order.
 */
#include "platform/movies/QzMidiRenderer.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <vector>

// The null entry ends the search loop in Render, so it has to stay last.
const char* const QzMidiRenderer::kSoundFonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    nullptr,
};

namespace {

// FluidSynth reports through its log; a missing font is our answer, not a
// message on the terminal.
void NoFluidLog(int, const char*, void*) {}

}  // namespace

bool QzMidiRenderer::Render(const char* path, std::string* pcm, QzPcmFormat* format) {
    if (!path || !pcm || !format) return false;
    for (int level = 0; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function(level, NoFluidLog, nullptr);
    const char* font = nullptr;
    for (const char* const* f = kSoundFonts; *f; ++f)
        if (::access(*f, R_OK) == 0) {
            font = *f;
            break;
        }
    if (!font || !fluid_is_midifile(path)) return false;

    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return false;
    fluid_settings_setnum(settings, "synth.sample-rate", kSampleRate);
    // Rendering ahead of time needs no audio driver and no threads.
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    // The player advances by samples rendered, not by the system timer, so the tempo holds however
    // fast the loop runs.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_player_t* player = synth ? new_fluid_player(synth) : nullptr;
    bool ok = player && fluid_synth_sfload(synth, font, 1) != FLUID_FAILED &&
              fluid_player_add(player, path) == FLUID_OK && fluid_player_play(player) == FLUID_OK;
    if (ok) {
        constexpr int kBlock = 1024;
        std::vector<int16_t> block(size_t(kBlock) * 2);
        pcm->clear();
        long frames = 0;
        while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING && frames < kMaxFrames) {
            // Both channels share one buffer, at offsets 0 and 1 with a step of 2, which
            // interleaves them: 1024 x 2 samples, 4096 bytes a block.
            if (fluid_synth_write_s16(synth, kBlock, block.data(), 0, 2, block.data(), 1, 2) !=
                FLUID_OK) {
                ok = false;
                break;
            }
            pcm->append(reinterpret_cast<const char*>(block.data()), block.size() * 2);
            frames += kBlock;
        }
        format->sampleRate = kSampleRate;
        format->channels = 2;
        format->bits = 16;
        ok = ok && !pcm->empty();
    }
    if (player) delete_fluid_player(player);
    if (synth) delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return ok;
}
