// What the folder index's media commands need of the application: new
// picture windows for stitched panoramas, mail, the private temporary
// folder and a sound player.
#pragma once

#include <memory>

#include "browser/commands/QzMediaCommands.h"

class QzXSoundPlayer;

class QzVelmoraMediaHost : public QzMediaHost
{
public:
    QzVelmoraMediaHost();
    ~QzVelmoraMediaHost() override;

    int IsMailAvailable() override;
    void SendFilesByMail(QzXDocumentFile* const* files, int count) override;
    bool OpenNewImage(QzXImage* picture, QzXImageFilePropertySet* properties) override;
    QString GetProgramTempFolder() override;
    void PlaySound(const QString& path) override;

private:
    std::unique_ptr<QzXSoundPlayer> player_;  // made at the first clip
};
