#pragma once
// Small building blocks that the maintenance program's pages share: named fields and buttons,
// coloured notes, and the four fields of a server connection.
#include "DataModule.h"

#include <QString>
#include <QStringList>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Corvessa {

QLabel* coloured(const QString& text, const char* colour, bool bold = false);
QLineEdit* field(const QString& name, bool readOnly = false);
QPushButton* button(const QString& name, const QString& caption);

// The four fields of a server connection, laid out in the first two rows of grid, with the
// maintenance program's defaults from Drug.ini; the password masked.
struct ServerFields {
    QLineEdit* server;
    QLineEdit* database;
    QLineEdit* user;
    QLineEdit* password;
};
ServerFields serverFields(QGridLayout* grid, const QStringList& names);
ConnectionParams serverParams(const ServerFields& f);

inline const char* const NeedLocationText = "请先输入数据库所在位置";
inline const char* const FileMissingText = "指定的位置文件不存在, 请重新输入";

} // namespace Corvessa
