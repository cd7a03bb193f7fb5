#pragma once
// Prescriptions without widgets: the scratch list RecipeTemp (each connection has its own
// temporary copy, so tills never see each other's list), the registration of a record with
// its lines in one transaction, and the statements behind the prescription query and the
// prescription sales record.
#include "app/Sql.h"
#include "sales/SaleTypes.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

// ---- The scratch list ----

// Empties the list and copies the open lines that are whole packs (neither opened-pack lines
// nor herbal compounds) with the quantity times the doses and the price charged, in the
// lines' order. A line whose storage row has gone is left out. False on a failed statement.
bool FillRecipeTemp(const QSqlDatabase& db, const std::vector<SaleLine>& lines, Sql::Error* err = nullptr);

// The list with each line's batch and drug (AutoIndex, SaleAmount, SalePrice, Drug_ID,
// ProductNo, ValidTime, DrugName, DrugSpec, DrugUnit, MedicamentType, Manufacturer); no
// ORDER BY, see RecipeTempOrder().
QString RecipeTempSql();
QString RecipeTempOrder();
// The same columns over an operator's open lines (bound :Oper_ID), for viewing only: no
// price, no key, no batch.
QString RecipeOpenLinesSql();

// Sets one line's quantity; false when the statement fails.
bool SetRecipeAmount(const QSqlDatabase& db, int autoIndex, double amount, Sql::Error* err = nullptr);
bool DeleteRecipeLine(const QSqlDatabase& db, int autoIndex, Sql::Error* err = nullptr);

// The list of the program's connection is also kept in memory after every change: a connection
// opened again after a loss has an empty scratch table, and the prescription being typed is put
// back into it before it is read or registered. forgetRecipeLines(): a registered list (found
// stored after a lost reply) is not put back.
bool RecipeTempReady(const QSqlDatabase& db, Sql::Error* err = nullptr);
void ForgetRecipeLines();

// ---- Registration ----

struct RecipeHeader {
    QDateTime RecDate;
    QString CustomerName;
    QString YearOld;
    QString Gender;
    QString Address;
    QString RecipeSource;
    QString Doctor;
    QString ShenHeRen; // reviewer
    QString FaYaoRen;  // dispenser
};

struct RecipeItem {
    QString drugName;
    double amount = 0;
    QString unit;
    double price = 0;
};

// The record's content ("name quantity unit|" a line, the quantity in its shortest form) and
// its amount (sum of quantity times price).
struct RecipeContent {
    QString memo;
    double total = 0;
};
RecipeContent RecipeMemoAndTotal(const std::vector<RecipeItem>& items);

struct RegisterResult {
    enum Status { Registered, Empty, Failed };
    Status status = Failed;
    QString ticketNo;
    Sql::Error error;
    PendingWrite pending; // Failed with an unknown outcome: how it is looked up later
};

// Writes the record and its lines from the list and empties the list, in one transaction:
// a failure writes nothing and keeps the list. The ticket is the time of now, or the next
// second not yet used by another record. An empty list writes nothing (Empty).
RegisterResult RegisterPrescription(const QSqlDatabase& db, const RecipeHeader& header, const QDateTime& now);

// ---- The query screens ----

// Records (RecipeLog, every column) ending in its WHERE clause, for a day range filter on
// RecDate.
QString RecipeLogSql();
// Lines with their drugs; all records' lines, or one ticket's (bound :TicketNo).
QString RecipeDetailSql(bool oneTicket);
// One row per line of the records of a day range (bound :BT, :ET), for the site register.
QString RecipePrintListSql();
// Its values for the whole days first..last.
Sql::Binds RecipePrintListBinds(const QDate& first, const QDate& last);
// Records with their content and amount; rows written without them get both computed from
// their lines as they are read (content "|name" a line, amount the sum over priced lines).
// Ends in its WHERE clause, for a day range filter on R.RecDate.
QString RecipeSalesSql(const Dialect& d);
// Whether the records carry the content and amount columns (an old database does not).
bool RecipeContentReadable(const QSqlDatabase& db, Sql::Error* err = nullptr);
