// What a benchmark needs to run the program itself on the benchmark database: a working folder
// that names the database, and an operator who may log in.
#include "BenchGen.h"

#include "Config.h"
#include "Fonts.h"
#include "Password.h"
#include "shell/ScreenRegistry.h"
#include "Sql.h"

#include <QApplication>
#include <QFile>

namespace BenchGen {

// Writes Drug.ini and odbc.ini into dir and replaces any files already there. It returns true only
// when both files open and each write puts out at least one byte. The && chain stops at the first
// failure, so a Drug.ini that cannot be written leaves odbc.ini untouched.
bool prepareProgramFolder(const QString& dir, Engine e)
{
    const ConnectionParams p = params(e);
    // Every folder gets the alarm on, a valid time of 90 and Com=null, and the engine then picks
    // which connection section follows.
    QString ini = QStringLiteral("[Config]\nAlarm=1\n[ValidTime]\nValidTime=90\n[Display]\nCom=null\n");
    if (e == Engine::PostgreSQL)
        ini += QStringLiteral("[SQLServer]\nSQLServer=1\nServerName=%1\nDatabaseName=%2\nUserName=%3\nPassword=%4\n")
                   .arg(p.host, p.database, p.user, p.password);
    else
        ini += QStringLiteral("[Client]\nIsClient=1\n");
    QFile f(dir + QStringLiteral("/Drug.ini"));
    QFile odbc(dir + QStringLiteral("/odbc.ini"));
    // odbc.ini is written for both engines, naming the SQLite path from params(e) under the data
    // source DrugDBClient.
    return f.open(QIODevice::WriteOnly) && f.write(ini.toUtf8()) > 0 && odbc.open(QIODevice::WriteOnly)
           && odbc.write(QStringLiteral("[DrugDBClient]\nDriver=SQLite3\nDatabase=%1\n").arg(p.sqlitePath).toUtf8()) > 0;
}

bool addOperator(const QSqlDatabase& db, const QString& id, const QString& password)
{
    // Removing first lets the insert replace an operator of the same id instead of failing on a
    // duplicate.
    removeOperator(db, id);
    QString rights, ones;
    // Builds ",A1".."A16" beside sixteen ",1" so the column list and the value list stay aligned:
    // OperLevel then A1..A16 receive 1 and sixteen 1s.
    for (int i = 1; i <= 16; ++i) {
        rights += QStringLiteral(",A%1").arg(i);
        ones += QStringLiteral(",1");
    }
    return Sql::exec(db,
                     QStringLiteral("insert into OperInfo (Oper_ID,OperName,OperPwd,IsActive,OperLevel%1) values (:o,'测试员',:p,'是',1%2)")
                         .arg(rights, ones),
                     {{QStringLiteral(":o"), id}, {QStringLiteral(":p"), HashPassword(password)}});
}

void setUpProgram(QApplication& app, const QString& dir)
{
    app.setFont(ProgramFont());
    SetWorkDir(dir);
    register_masterdata_screens();
    register_stock_screens();
    register_sales_screens();
    register_quality_screens();
    register_admin_screens();
}

void removeOperator(const QSqlDatabase& db, const QString& id)
{
    // OperCabinet rows go before the OperInfo row they name. The result of neither delete is
    // checked.
    Sql::exec(db, QStringLiteral("delete from OperCabinet where Oper_ID=:o"), {{QStringLiteral(":o"), id}});
    Sql::exec(db, QStringLiteral("delete from OperInfo where Oper_ID=:o"), {{QStringLiteral(":o"), id}});
}

} // namespace BenchGen
