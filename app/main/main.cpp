// The program's entry: the Qt application first, then the one application
// object, whose Run() is the program's life.
#include <QCoreApplication>

#include "app/application/QzXVelmoraApplication.h"
#include "platform/ui/QzQtApplication.h"

int main(int argc, char** argv) {
    QzQtApplication qt(argc, argv);
    // The program's name until the resource module names it in its own
    // language.
    QCoreApplication::setApplicationName(QStringLiteral("velmora-pixenta"));
    QzXVelmoraApplication::InstallProgramServices();
    QzXVelmoraApplication app;
    return app.Run();
}
