#pragma once
// Work on a database connection of its own, off the GUI thread: the window goes on answering
// while a slow statement runs, and the result comes back through the event loop.
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>

class QObject;

// Runs work on a thread of its own with a connection of its own, opened with the program's
// connection parameters (DM().params()) and set up as the program's; then done(result, error)
// on the GUI thread, unless receiver has gone meanwhile. error is empty when the connection
// opened and work set none.
using BackgroundWork = std::function<QVariant(const QSqlDatabase& db, QString* error)>;
using BackgroundDone = std::function<void(const QVariant& result, const QString& error)>;
void RunOnOwnConnection(QObject* receiver, const BackgroundWork& work, const BackgroundDone& done);
