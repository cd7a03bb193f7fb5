#pragma once
// Staff records as data functions: operators with their rights (the store never loses its
// last active owner), the department rights text, and the statements of the health-check and
// training lists and queries.
#include "app/Sql.h"

#include <QSqlDatabase>
#include <QString>

#include <array>
#include <optional>

inline constexpr const char* StaffLastOwnerText = "对不起，系统至少需要一个店主！";
inline constexpr const char* StaffActiveText = "是";
inline constexpr const char* StaffInactiveText = "否";
// Department boxes in the order their names replace one another in the written text.
inline constexpr std::array<const char*, 4> StaffDepartments = {"采购部", "质检部", "库管部", "销售部"};
// The longest operator number the screen takes.
inline constexpr int StaffNumberLength = 16;

enum class StaffResult { Ok, Duplicate, LastOwner, NotFound, Failed };

// The columns the staff screen writes besides the number, in the order the values come: the
// values are named ":Column" (missing ones are written as NULL). The password is not among
// them: a new operator gets a copy of the initial password's hash, and modify never writes it.
extern const std::array<const char*, 27> StaffColumns;

// The department text written with an operator: "店主" for the owner, else the last ticked
// department box in the order 采购部, 质检部, 库管部, 销售部, else "普通职员".
QString StaffDepartText(bool owner, const std::array<bool, 4>& departments);
// Which department box a stored department text ticks (older rows hold "1" to "4"); -1: none.
int StaffDepartmentIndex(const QString& depart);

// Adds the operator with the initial password (the hash in the settings row NewOperPwd,
// copied) and the reserved rights cleared. Duplicate when the number is taken (found first,
// or refused by the unique key); Failed when the initial password row is missing or empty.
StaffResult AddOperator(const QSqlDatabase& db, const QString& operId, const Sql::Binds& values);
// Changes the operator's row (never his number nor his password). LastOwner when the change
// would leave no active owner; NotFound when no row has the number.
StaffResult ModifyOperator(const QSqlDatabase& db, const QString& operId, const Sql::Binds& values);
// Deletes the operator and his storage-place grants together; his health checks and
// trainings stay. LastOwner when he is the last active owner.
StaffResult DeleteOperator(const QSqlDatabase& db, const QString& operId);
// Whether the operator is an active owner and no other active owner exists; nothing on failure.
std::optional<bool> IsLastOwner(const QSqlDatabase& db, const QString& operId);

// The staff list: every operator but the number "000", never the password; Active is 1 for
// an operator in service.
QString StaffListSql();

// The operator lists' statement: number and "number.name" (OperName), by number.
QString StaffOperatorItemsSql(const QSqlDatabase& db);

// The health checks with their operators (LEFT JOIN: the checks of a deleted operator stay
// listed), up to the WHERE clause; conditions follow with "and". Order by RecordDate.
QString HealthChecksSql();
// The trainings with their operators, as above; its time column is T.TrainTime.
QString TrainingsSql();
