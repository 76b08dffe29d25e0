/*
 * Shares one player factory across the process; while it is empty, Create returns null and
 * HasFactory is false, and SetFactory replaces it.
 */
#include "framework/services/QzXSoundPlayer.h"

namespace {
QzXSoundPlayer::Factory& SoundPlayerFactory() {
    static QzXSoundPlayer::Factory factory;
    return factory;
}
}  // namespace

QzXSoundPlayer* QzXSoundPlayer::Create() {
    return SoundPlayerFactory() ? SoundPlayerFactory()() : nullptr;
}

bool QzXSoundPlayer::HasFactory() { return static_cast<bool>(SoundPlayerFactory()); }

void QzXSoundPlayer::SetFactory(Factory factory) { SoundPlayerFactory() = std::move(factory); }
