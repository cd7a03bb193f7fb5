#pragma once
// Typed access to the program's settings: Drug.ini of the working folder (one getter with its
// default per key, sections spelled once in Settings.cpp) and the settings rows of VersionInfo.
//
// Drug.ini is read when a Settings object is made, so a reader sees the file as it is now:
//     if (Settings().cabinetSplit()) ...
// Screens that read several keys keep one object; writers set keys and call save().
#include "Sql.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class IniFile;

class Settings {
public:
    Settings();                              // Drug.ini of the working folder
    explicit Settings(const QString& iniPath); // another file of the same layout
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    QString path() const;
    // Writes the file (owner-only permissions: it may hold the server password).
    bool save();

    // [SQLServer]: the server connection, read at start.
    bool sqlServer() const;        // SQLServer, default false
    QString serverName() const;    // ServerName
    QString databaseName() const;  // DatabaseName
    QString userName() const;      // UserName
    QString password() const;      // Password
    void setSqlServer(bool on);
    void setServerName(const QString& v);
    void setDatabaseName(const QString& v);
    void setUserName(const QString& v);
    void setPassword(const QString& v);

    // [Client]
    bool isClient() const;         // IsClient, default false
    QString dbLocation() const;    // DBLocation: last registered client database file
    void setDbLocation(const QString& path);

    // [Config]: feature switches.
    bool chainClient() const;      // ChainClient (boolean, default false)
    bool modifyStockInfo() const;  // ModifyStockInfo (boolean, default false)
    bool showStoreName() const;    // showStoreName == "1"
    bool saleStaVisual() const;    // SaleStaVisual == "1": date range fixed without right A2
    bool alarm() const;            // Alarm == "1"
    bool cabinetSplit() const;     // Cabinet == "1": store rooms and counters kept apart
    QString receiptMode() const;   // Print: "0", "1", "InVoice" or the delivery-note site value
    bool printIsChecked() const;   // PrintIsChecked (boolean, default false)
    bool uniteSalerOper() const;   // UniteSalerOper == "1": salesperson and cashier are one
    bool uniteSalerOperOff() const; // UniteSalerOper == "0" (empty is neither)
    bool jumpToPrice() const;      // JumpToPrice == "1"
    bool salePriceLocked() const;  // ModifySalePrice == "0"
    bool modifySalePrice() const;  // ModifySalePrice == "1"
    QString hyPrice() const;       // hyPrice as stored ("1", "0" or empty)
    QString mustEnterSupplyer() const; // mustEnterSupplyer as stored ("1", "0" or empty)
    bool chargeMode() const;       // ChargeMode == "1": two-step named-customer settlement
    void setChainClient(bool on);
    void setModifyStockInfo(bool on);
    void setAlarm(bool on);
    void setCabinetSplit(bool on);
    void setReceiptMode(const QString& v);
    void setPrintIsChecked(bool on);
    void setUniteSalerOper(bool on);
    void setJumpToPrice(bool on);
    void setModifySalePrice(bool on);
    void setHyPrice(bool noMemberPrice);
    void setMustEnterSupplyer(bool on);
    void setChargeMode(bool on);

    // [Alarm]

    // [Display]: the customer display.
    QString displayCom() const;    // Com as stored; "0" (no display) when missing
    bool displayOff() const;       // Com == "null"
    int displayPort() const;       // Com as a number, default 0
    int displayRate() const;       // Rate, default 2400
    // Lamp code sent before a value: lamp is "Price", "Sum", "Charge" or "Back".
    QString displayLamp(const QString& lamp) const;
    void setDisplayCom(const QString& v);
    void setDisplayRate(int rate);

    // [Print]: the receipt printer.
    QString printerType() const;   // PrinterType: "Pos58" raw printer, else the system printer
    QString printMode() const;     // PrintMode: "0" two lines per item
    enum class Layout { Left, Size, FontSize, PageHeight, PageWidth };
    // A receipt layout number; a missing or empty key is set to def (written by save()),
    // a text that is not a number reads as def.
    int receiptLayout(Layout key, int def);
    // The layout key as stored (the settings dialog edits the text).
    QString receiptLayoutText(Layout key) const;
    void setReceiptLayoutText(Layout key, const QString& v);
    bool changed() const { return m_changed; }
    void setPrinterType(const QString& v);
    void setReceiptLayout(Layout key, int value);

    // [Pos58]
    QString pos58Connection() const; // Connection, default "LPT1"
    void setPos58Connection(const QString& v);

    // [Store]: receipt footers.
    QString storeMemo() const;     // Memo
    QString storeMemo1() const;    // Memo1
    QString storeMemo2() const;    // Memo2
    QString storeLineLen() const;  // LineLen
    void setStoreMemo(const QString& v);
    void setStoreMemo1(const QString& v);
    void setStoreMemo2(const QString& v);

    // [InVoice]: invoice and delivery-note layout and header fields.
    enum class Invoice { Top, bTop, TaxNo, TradeNo, EnterpriseCode, PosNo, InvoiceNo, Len, lineleft, lineTop,
                         P1, space, DrugIDl, PageLeft };
    QString invoice(Invoice key) const;

    // [hyUpdate]: member level thresholds and the time of the last upgrade.
    enum class MemberLevel { S1, E1, S2, E2, S3, E3, S4 };
    QString memberLevel(MemberLevel key) const;
    QString memberUpdateTime() const; // time
    void setMemberLevel(MemberLevel key, const QString& v);
    void setMemberUpdateTime(const QString& v);

    // [Pact]: contract clause n (1..13).
    QString pactClause(int n) const;

    // Site values.
    QString userLocation() const;  // [UserLocation] Location
    QString stockCheckLocation() const; // [StockCheck] Location
    void setUserLocation(const QString& v);

    // [ValidTime] ValidTime: the near-expiry window in days. Absent or empty (the settings dialog
    // writes no such section), the delivered Drug.ini's DefaultValidTimeDays; nothing when the
    // value is not a number.
    static constexpr int DefaultValidTimeDays = 90;
    std::optional<int> validTimeDays() const;
    void setValidTimeDays(int days);

    // [BackUp] BackUpDir: the maintenance program's backup folder.
    QString backUpDir() const;
    void setBackUpDir(const QString& dir);

    // [Maintenance]: what the maintenance program proposes in its server fields.
    QString maintenanceServerName() const;   // ServerName, default "127.0.0.1"
    QString maintenanceDatabaseName() const; // DatabaseName, default "DrugDB"
    QString maintenanceUserName() const;     // UserName, default "sa"
    QString maintenancePassword() const;     // Password, default "582"

private:
    std::unique_ptr<IniFile> m_ini;
    bool m_changed = false;
};

// Settings rows of VersionInfo (Name, Content).
namespace SettingRow {
inline constexpr const char* StoreName = "StoreName";
inline constexpr const char* Address = "Address";
inline constexpr const char* Tel = "Tel";
inline constexpr const char* ButtonBar = "ButtonBar";
inline constexpr const char* DirectCheck = "DirectCheck";
inline constexpr const char* Vostrel = "Vostrel";       // inspector password hash
inline constexpr const char* AdminPwd = "AdminPwd";     // built-in administrator password hash
inline constexpr const char* NewOperPwd = "NewOperPwd"; // new operator's first password hash

// The row's content; the empty text when absent, nothing when the read failed.
std::optional<QString> read(const QSqlDatabase& db, const QString& name, Sql::Error* err = nullptr);
// The contents of several rows in one statement, by name (an absent row is left out); nothing
// when the read failed.
std::optional<QHash<QString, QString>> readMany(const QSqlDatabase& db, const QStringList& names, Sql::Error* err = nullptr);
// Whether the row exists; nothing when the read failed.
std::optional<bool> exists(const QSqlDatabase& db, const QString& name, Sql::Error* err = nullptr);
// Updates an existing row: the number of rows changed (0 when absent), nothing on failure.
std::optional<int> update(const QSqlDatabase& db, const QString& name, const QString& content,
                          Sql::Error* err = nullptr);
// Updates the row, or inserts it when absent.
bool upsert(const QSqlDatabase& db, const QString& name, const QString& content, Sql::Error* err = nullptr);

// On the program's connection; a failed read is reported and reads as empty.
QString value(const QString& name);
inline QString storeName() { return value(QString::fromLatin1(StoreName)); }
inline QString storeAddress() { return value(QString::fromLatin1(Address)); }
inline QString storeTel() { return value(QString::fromLatin1(Tel)); }
inline bool buttonBar() { return value(QString::fromLatin1(ButtonBar)) == QLatin1String("1"); }
// Update only: the delivered database holds the row; a missing row stays missing.
std::optional<int> setButtonBar(const QSqlDatabase& db, bool on, Sql::Error* err = nullptr);
} // namespace SettingRow
