#pragma once

#include "RdShowcertificationresults.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>

// Runs the action and closes every verification result dialog it opens;
// their number.
inline int resultDialogsShownBy(const std::function<void()>& action)
{
    int shown = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        if (auto* dialog = qobject_cast<RdShowcertificationresults*>(QApplication::activeModalWidget())) {
            ++shown;
            dialog->reject();
        }
    });
    closer.start(20);
    action();
    QTest::qWait(100);
    return shown;
}
