#pragma once

// Page conversion lays text out with the fonts of a GUI application, and
// seal pictures of type "ofd" are drawn only inside one: targets that reach
// them start one (offscreen, see run.sh) before their first input. It is
// never destroyed, so Qt's font caches stay reachable until the process ends.

#include <QGuiApplication>

inline void fuzzGuiApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static const QGuiApplication* application = new QGuiApplication(argc, argv);
    Q_UNUSED(application);
}
