// The program's Qt application object (a QApplication), made first thing in
// main(). As soon as Qt has taken the locale from the environment it puts
// LC_NUMERIC back to "C": numbers the program writes with printf-style
// conversions must keep the decimal point whatever the user's language,
// while dates and times still follow the user. It also watches every event
// delivery on the UI thread (notify) for the idle passes: how deeply
// deliveries are nested (a handler that pumps events or runs a modal loop
// delivers inside a delivery) and which deliveries are real activity.
#pragma once

#include <QApplication>

class QzIdlePasses;

class QzQtApplication : public QApplication
{
public:
    // argc must live as long as the application.
    QzQtApplication(int& argc, char** argv);
    ~QzQtApplication() override;

    // The application object as ours; null when there is none or it is a
    // plain QApplication.
    static QzQtApplication* Instance();
    // Sets LC_NUMERIC to "C" and leaves the other categories alone.
    static void UseCNumericLocale();

    // Event deliveries in progress on the UI thread: 0 in the event loop
    // itself, 1 inside a handler, more in a loop or pump a handler runs.
    int DeliveryDepth() const { return depth_; }
    QzIdlePasses* GetIdlePasses() const { return idle_; }

    bool notify(QObject* receiver, QEvent* e) override;

private:
    int depth_ = 0;
    QzIdlePasses* idle_;  // owned
};
