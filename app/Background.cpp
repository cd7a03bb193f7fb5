#include "Background.h"

#include "DataModule.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <atomic>

void RunOnOwnConnection(QObject* receiver, const BackgroundWork& work, const BackgroundDone& done)
{
    static std::atomic<int> serial{0};
    const ConnectionParams params = DM().params();
    const QString name = QStringLiteral("Background%1").arg(++serial);
    const QPointer<QObject> alive(receiver);
    QThread* thread = QThread::create([params, name, work, done, alive] {
        QVariant result;
        QString error;
        if (OpenConnection(name, params, &error)) {
            result = work(QSqlDatabase::database(name, false), &error);
            QSqlDatabase::database(name, false).close();
        }
        QSqlDatabase::removeDatabase(name);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, done, result, error] {
                if (alive)
                    done(result, error);
            },
            Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A program that quits meanwhile waits for the statement rather than dropping a running thread.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, thread, [thread] { thread->wait(); });
    thread->start();
}
