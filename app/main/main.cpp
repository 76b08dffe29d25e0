// The program's entry: the Qt application first, then the one application
// object, whose Run() is the program's life.
#include <QCoreApplication>

#include "app/application/QzXVelmoraApplication.h"
#include "camera/QzXVelmoraCamera.h"
#include "media/movie/QzMovieSoundPlayer.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/ui/QzQtApplication.h"

int main(int argc, char** argv) {
    QzQtApplication qt(argc, argv);
    // The program's name until the resource module names it in its own
    // language.
    QCoreApplication::setApplicationName(QStringLiteral("velmora-pixenta"));
    // Views, slide shows and picture windows play sound clips through movies.
    QzMovieSoundPlayer::Install();
    // The camera object reaches the camera server through the broker, and
    // so does the news that its connection was lost.
    QzXVelmoraApplication::SetPhotoDeviceHandover([](QzPhotoCamera* camera, const QzString& type) {
        QzString serverType(type);
        QzCS_SetPhotoDevice(dynamic_cast<QzXVelmoraCamera*>(camera), &serverType);
        return 0;
    });
    QzXVelmoraApplication::SetConnectionLostNotice([](const QzString& type) {
        QzString serverType(type);
        QzCS_ConnectionToDataLost(&serverType);
    });
    QzXVelmoraApplication app;
    return app.Run();
}
