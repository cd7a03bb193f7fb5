#pragma once
// Operators' passwords and records: the one password check that login, signatures and second
// inspectors share, and the reads and writes of an operator's row that login needs.
#include "Common.h"
#include "Password.h"

#include <QSqlDatabase>
#include <QString>

// True when operId names exactly one operator in service (IsActive '是') whose stored
// password hash matches password (as typed: blanks count). False for every other case,
// including a database failure, which sets *dbFailed when given; nothing is reported here.
// check compares the typed text with the stored hash (VerifyPasswordAnswering at the login).
bool VerifyOperatorPassword(const QSqlDatabase& db, const QString& operId, const QString& password,
                            bool* dbFailed = nullptr, PasswordCheck check = VerifyPassword);

// Reads the operator in service with this number into out: number, name, owner flag and the
// sixteen rights (the password is never kept). False when there is no such operator or the
// read failed (then *dbFailed is set).
bool ReadActiveOperator(const QSqlDatabase& db, const QString& operId, TUserInfo& out, bool* dbFailed = nullptr);

// Name of the operator in service with this number; empty when there is none.
QString ActiveOperatorName(const QSqlDatabase& db, const QString& operId, bool* dbFailed = nullptr);

// Stores the hash of a new password for the operator. False when the statement failed or no
// row has this number (nothing changed).
bool SetOperatorPassword(const QSqlDatabase& db, const QString& operId, const QString& newPassword);

// Checks a password against a hashed settings row (AdminPwd, Vostrel). A missing row, an
// empty row or a failed read never matches.
bool VerifySettingPassword(const QSqlDatabase& db, const QString& settingName, const QString& password,
                           bool* dbFailed = nullptr, PasswordCheck check = VerifyPassword);

// Stores the hash of a password in an existing settings row. False when the statement failed
// or the row does not exist (nothing changed).
bool SetSettingPassword(const QSqlDatabase& db, const QString& settingName, const QString& password);
