#pragma once
// Password hashes: operator and inspector passwords are stored only as these hashes.
#include <QString>

// A libsodium password hash (argon2id, interactive limits) of the text; empty on failure.
QString HashPassword(const QString& password);
// True when the text matches the stored hash. A stored value that is no hash never matches.
bool VerifyPassword(const QString& password, const QString& hash);
// VerifyPassword on a thread of its own while the calling thread goes on handling its events, so
// that the windows answer during the check (a fraction of a second by design). The caller keeps
// what it started from being started again meanwhile.
bool VerifyPasswordAnswering(const QString& password, const QString& hash);
// How a password is checked against its stored hash.
using PasswordCheck = bool (*)(const QString& password, const QString& hash);
