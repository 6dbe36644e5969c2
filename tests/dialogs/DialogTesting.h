#pragma once

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QTranslator>

#include <functional>

// Helpers of the dialog tests: fixtures, the program's translation, pictures
// and modal dialogs that are checked and closed as soon as they run.
namespace DialogTesting {

inline QByteArray fixture(const char* name)
{
    QFile file(QString(DIALOG_FIXTURE_DIR) + "/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void installTranslation()
{
    static QTranslator translator;
    if (translator.load(":/linguist/linguist_cn.qm"))
        QCoreApplication::installTranslator(&translator);
}

inline bool showsIcon(const QLabel* label, const QString& name)
{
    const QImage want(":/icons/source/icons/" + name);
    return label && !want.isNull()
           && label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32)
                  == want.convertToFormat(QImage::Format_ARGB32);
}

// Runs action, which opens a modal dialog; check sees the dialog while it
// runs, then it is closed. Returns whether a modal dialog ran at all.
inline bool whileModal(const std::function<void()>& action, const std::function<void(QWidget*)>& check)
{
    bool ran = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        ran = true;
        check(dialog);
        dialog->reject();
    });
    poll.start();
    action();
    return ran;
}

} // namespace DialogTesting
