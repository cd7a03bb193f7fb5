#pragma once
// Long work a connection does while other workstations may wait behind it. It is told to the
// server in the connection's name (AnnounceActivity, DataModule.h), so that a workstation whose
// statement waits for it can tell its user what it waits for ("等待另一工作站完成数据恢复…").
#include <QString>

enum class Activity { Restore, Rename, CleanUp, Import, Initialise };

// The activity's code in a connection's name: plain ASCII, as the server keeps names.
const char* ActivityCode(Activity activity);
// The user's words for the activity a connection's name announces ("数据恢复"); empty for none.
QString ActivityWords(const QString& applicationName);
