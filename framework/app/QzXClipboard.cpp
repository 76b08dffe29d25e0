#include "framework/app/QzXClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void QzXClipboard::EmptySystemClipboard() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->clipboard()->clear();
}
