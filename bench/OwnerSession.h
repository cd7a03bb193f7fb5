#pragma once
// The session the screen benchmarks replay: a working folder with its Drug.ini, the place that
// sells most, and an operator logged in with every right and that place granted (operator
// "B02", taken away again by logOut()); the owner's level shows costs too.
#include "app/Common.h"
#include "app/Config.h"
#include "app/DataModule.h"
#include "app/Sql.h"

#include <QFile>
#include <QTemporaryDir>

namespace OwnerSession {

// Makes dir the working folder with the Drug.ini the screens read; false when it cannot.
inline bool workIn(const QTemporaryDir& dir)
{
    QFile ini(dir.filePath(QStringLiteral("Drug.ini")));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[Config]\nUniteSalerOper=0\n") <= 0)
        return false;
    ini.close();
    SetWorkDir(dir.path());
    return true;
}

// The place with the most sale lines.
inline QString busiestPlace(const QSqlDatabase& db)
{
    return Sql::scalar(db, QStringLiteral("select Cabinet from SaleDetail where Cabinet is not null group by Cabinet"
                                          " order by count(*) desc") + DM().dialect().limit(1))
        .value_or(QVariant())
        .toString();
}

inline void logIn(const QString& place, bool ownerLevel)
{
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("B02");
    CurrentOperator.OperName = QStringLiteral("测试员");
    CurrentOperator.OperLevel = ownerLevel;
    for (bool& right : CurrentOperator.A)
        right = true;
    Sql::exec(DM().db(), QStringLiteral("delete from OperCabinet where Oper_ID='B02'"));
    Sql::exec(DM().db(), QStringLiteral("insert into OperCabinet (Oper_ID,Cabinet_Name) values ('B02',:c)"), {{QStringLiteral(":c"), place}});
}

inline void logOut()
{
    Sql::exec(DM().db(), QStringLiteral("delete from OperCabinet where Oper_ID='B02'"));
    CurrentOperator.clear();
}

} // namespace OwnerSession
