/*
 * Gives named, typed access to the program's ini values through m_ini, with one getter and setter
 * per key, grouped by section. Writes stay in m_ini until save() stores them, and a successful
 * save clears m_changed. The SettingRow functions keep named settings as Name/Content rows of
 * VersionInfo in the database, through the Sql helpers. Each returns nullopt or false when its
 * query fails, with the reason in err.
 */
#include "Settings.h"

#include "Config.h"
#include "DataModule.h"
#include "Notice.h"

#include <QSqlRecord>

namespace {
// Sections, spelled once (names compare without regard to case).
const QString SqlServerSec = QStringLiteral("SQLServer");
const QString ClientSec = QStringLiteral("Client");
const QString ConfigSec = QStringLiteral("Config");
const QString DisplaySec = QStringLiteral("Display");
const QString PrintSec = QStringLiteral("Print");
const QString Pos58Sec = QStringLiteral("Pos58");
const QString StoreSec = QStringLiteral("Store");
const QString InvoiceSec = QStringLiteral("InVoice");
const QString MemberSec = QStringLiteral("hyUpdate");
const QString PactSec = QStringLiteral("Pact");
const QString UserLocationSec = QStringLiteral("UserLocation");
const QString StockCheckSec = QStringLiteral("StockCheck");
const QString ValidTimeSec = QStringLiteral("ValidTime");
const QString BackUpSec = QStringLiteral("BackUp");
const QString MaintenanceSec = QStringLiteral("Maintenance");

// The text written by the setters whose getters compare the stored value against "1" or "0".
QString one(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The ini key under [Print] for each receipt-layout value. The empty string is reached only for a
// value outside the enum.
const char* layoutKey(Settings::Layout k)
{
    switch (k) {
    case Settings::Layout::Left: return "Left";
    case Settings::Layout::Size: return "Size";
    case Settings::Layout::FontSize: return "FontSize";
    case Settings::Layout::PageHeight: return "PageHeight";
    case Settings::Layout::PageWidth: return "PageWidth";
    }
    return "";
}

// The enum's integer value is the index, so the Invoice enumerators must keep this order. For
// example, value 2 gives "TaxNo" and value 13 gives "PageLeft".
const char* invoiceKey(Settings::Invoice k)
{
    static const char* const names[] = {"Top", "bTop", "TaxNo", "TradeNo", "EnterpriseCode", "PosNo", "InvoiceNo",
                                        "Len", "lineleft", "lineTop", "P1", "space", "DrugIDl", "PageLeft"};
    return names[static_cast<int>(k)];
}

// Indexed by the MemberLevel value in the same way: 0 gives "S1", 6 gives "S4".
const char* memberKey(Settings::MemberLevel k)
{
    static const char* const names[] = {"S1", "E1", "S2", "E2", "S3", "E3", "S4"};
    return names[static_cast<int>(k)];
}
} // namespace

#define KEY(k) QStringLiteral(k)

// Without a path, the values come from the program's own DrugIni.
Settings::Settings()
    : m_ini(std::make_unique<DrugIni>())
{
}

// Reads and writes the ini file at iniPath instead.
Settings::Settings(const QString& iniPath)
    : m_ini(std::make_unique<IniFile>(iniPath))
{
}

Settings::~Settings() = default;

QString Settings::path() const { return m_ini->path(); }

// m_changed is cleared only when the write succeeds, so after a failed save the changes still
// count as unsaved.
bool Settings::save()
{
    const bool ok = m_ini->save();
    if (ok)
        m_changed = false;
    return ok;
}

// [SQLServer]
bool Settings::sqlServer() const { return m_ini->readBool(SqlServerSec, KEY("SQLServer"), false); }
QString Settings::serverName() const { return m_ini->read(SqlServerSec, KEY("ServerName")); }
QString Settings::databaseName() const { return m_ini->read(SqlServerSec, KEY("DatabaseName")); }
QString Settings::userName() const { return m_ini->read(SqlServerSec, KEY("UserName")); }
QString Settings::password() const { return m_ini->read(SqlServerSec, KEY("Password")); }
void Settings::setSqlServer(bool on) { m_ini->writeBool(SqlServerSec, KEY("SQLServer"), on); }
void Settings::setServerName(const QString& v) { m_ini->write(SqlServerSec, KEY("ServerName"), v); }
void Settings::setDatabaseName(const QString& v) { m_ini->write(SqlServerSec, KEY("DatabaseName"), v); }
void Settings::setUserName(const QString& v) { m_ini->write(SqlServerSec, KEY("UserName"), v); }
void Settings::setPassword(const QString& v) { m_ini->write(SqlServerSec, KEY("Password"), v); }

// [Client]
bool Settings::isClient() const { return m_ini->readBool(ClientSec, KEY("IsClient"), false); }
QString Settings::dbLocation() const { return m_ini->read(ClientSec, KEY("DBLocation")); }
void Settings::setDbLocation(const QString& path) { m_ini->write(ClientSec, KEY("DBLocation"), path); }

// [Config]
bool Settings::chainClient() const { return m_ini->readBool(ConfigSec, KEY("ChainClient"), false); }
bool Settings::modifyStockInfo() const { return m_ini->readBool(ConfigSec, KEY("ModifyStockInfo"), false); }
// These flags are on only for the exact text "1". A missing key, or any other text, reads as off.
bool Settings::showStoreName() const { return m_ini->read(ConfigSec, KEY("showStoreName")) == QLatin1String("1"); }
bool Settings::saleStaVisual() const { return m_ini->read(ConfigSec, KEY("SaleStaVisual")) == QLatin1String("1"); }
bool Settings::alarm() const { return m_ini->read(ConfigSec, KEY("Alarm")) == QLatin1String("1"); }
bool Settings::cabinetSplit() const { return m_ini->read(ConfigSec, KEY("Cabinet")) == QLatin1String("1"); }
QString Settings::receiptMode() const { return m_ini->read(ConfigSec, KEY("Print")); }
bool Settings::printIsChecked() const { return m_ini->readBool(ConfigSec, KEY("PrintIsChecked"), false); }
bool Settings::modifySalePrice() const { return m_ini->read(ConfigSec, KEY("ModifySalePrice")) == QLatin1String("1"); }
bool Settings::uniteSalerOper() const { return m_ini->read(ConfigSec, KEY("UniteSalerOper")) == QLatin1String("1"); }
// Only an explicit "0" counts as off. With the key missing, both uniteSalerOper() and
// uniteSalerOperOff() are false, so a caller can tell "unset" from "turned off".
bool Settings::uniteSalerOperOff() const { return m_ini->read(ConfigSec, KEY("UniteSalerOper")) == QLatin1String("0"); }
bool Settings::jumpToPrice() const { return m_ini->read(ConfigSec, KEY("JumpToPrice")) == QLatin1String("1"); }
// The same three-way reading as above, on ModifySalePrice: locked only for an explicit "0".
bool Settings::salePriceLocked() const { return m_ini->read(ConfigSec, KEY("ModifySalePrice")) == QLatin1String("0"); }
QString Settings::hyPrice() const { return m_ini->read(ConfigSec, KEY("hyPrice")); }
QString Settings::mustEnterSupplyer() const { return m_ini->read(ConfigSec, KEY("mustEnterSupplyer")); }
bool Settings::chargeMode() const { return m_ini->read(ConfigSec, KEY("ChargeMode")) == QLatin1String("1"); }
void Settings::setChainClient(bool on) { m_ini->writeBool(ConfigSec, KEY("ChainClient"), on); }
void Settings::setModifyStockInfo(bool on) { m_ini->writeBool(ConfigSec, KEY("ModifyStockInfo"), on); }
void Settings::setAlarm(bool on) { m_ini->write(ConfigSec, KEY("Alarm"), one(on)); }
void Settings::setCabinetSplit(bool on) { m_ini->write(ConfigSec, KEY("Cabinet"), one(on)); }
void Settings::setReceiptMode(const QString& v) { m_ini->write(ConfigSec, KEY("Print"), v); }
void Settings::setPrintIsChecked(bool on) { m_ini->writeBool(ConfigSec, KEY("PrintIsChecked"), on); }
void Settings::setUniteSalerOper(bool on) { m_ini->write(ConfigSec, KEY("UniteSalerOper"), one(on)); }
void Settings::setJumpToPrice(bool on) { m_ini->write(ConfigSec, KEY("JumpToPrice"), one(on)); }
void Settings::setModifySalePrice(bool on) { m_ini->write(ConfigSec, KEY("ModifySalePrice"), one(on)); }
// The flag stored is whether member prices are off: true writes "1".
void Settings::setHyPrice(bool noMemberPrice) { m_ini->write(ConfigSec, KEY("hyPrice"), one(noMemberPrice)); }
void Settings::setMustEnterSupplyer(bool on) { m_ini->write(ConfigSec, KEY("mustEnterSupplyer"), one(on)); }
void Settings::setChargeMode(bool on) { m_ini->write(ConfigSec, KEY("ChargeMode"), one(on)); }

// [Alarm]

// [Display]
// A missing port reads as 0, "无", as the settings dialog reads it: no display.
QString Settings::displayCom() const { return m_ini->read(DisplaySec, KEY("Com"), QStringLiteral("0")); }
// Only the literal text "null" marks the display as switched off. Missing or "0" does not.
bool Settings::displayOff() const { return m_ini->read(DisplaySec, KEY("Com")) == QLatin1String("null"); }
int Settings::displayPort() const { return m_ini->readInt(DisplaySec, KEY("Com"), 0); }
// With no Rate key, the display runs at 2400.
int Settings::displayRate() const { return m_ini->readInt(DisplaySec, KEY("Rate"), 2400); }
QString Settings::displayLamp(const QString& lamp) const { return m_ini->read(DisplaySec, lamp); }
void Settings::setDisplayCom(const QString& v) { m_ini->write(DisplaySec, KEY("Com"), v); }
void Settings::setDisplayRate(int rate) { m_ini->writeInt(DisplaySec, KEY("Rate"), rate); }

// [Print]
QString Settings::printerType() const { return m_ini->read(PrintSec, KEY("PrinterType")); }
QString Settings::printMode() const { return m_ini->read(PrintSec, KEY("PrintMode")); }

// This is not const, because a missing value is written back with def and m_changed is set, so the
// caller knows a save is due. For example, with Left absent and def 10, the call stores 10 and
// returns 10. Text that does not parse, such as "abc", returns def and leaves the file as it is.
int Settings::receiptLayout(Layout key, int def)
{
    const QString k = QLatin1String(layoutKey(key));
    const QString v = m_ini->read(PrintSec, k);
    if (v.isEmpty()) {
        m_ini->writeInt(PrintSec, k, def);
        m_changed = true;
        return def;
    }
    return ParseInt(v).value_or(def);
}

QString Settings::receiptLayoutText(Layout key) const { return m_ini->read(PrintSec, QLatin1String(layoutKey(key))); }
void Settings::setReceiptLayoutText(Layout key, const QString& v) { m_ini->write(PrintSec, QLatin1String(layoutKey(key)), v); }
void Settings::setPrinterType(const QString& v) { m_ini->write(PrintSec, KEY("PrinterType"), v); }
void Settings::setReceiptLayout(Layout key, int value) { m_ini->writeInt(PrintSec, QLatin1String(layoutKey(key)), value); }

// [Pos58]
QString Settings::pos58Connection() const
{
    const QString v = m_ini->read(Pos58Sec, KEY("Connection"));
    // An empty or missing Connection reads as "LPT1".
    return v.isEmpty() ? QStringLiteral("LPT1") : v;
}
void Settings::setPos58Connection(const QString& v) { m_ini->write(Pos58Sec, KEY("Connection"), v); }

// [Store]
QString Settings::storeMemo() const { return m_ini->read(StoreSec, KEY("Memo")); }
QString Settings::storeMemo1() const { return m_ini->read(StoreSec, KEY("Memo1")); }
QString Settings::storeMemo2() const { return m_ini->read(StoreSec, KEY("Memo2")); }
QString Settings::storeLineLen() const { return m_ini->read(StoreSec, KEY("LineLen")); }
void Settings::setStoreMemo(const QString& v) { m_ini->write(StoreSec, KEY("Memo"), v); }
void Settings::setStoreMemo1(const QString& v) { m_ini->write(StoreSec, KEY("Memo1"), v); }
void Settings::setStoreMemo2(const QString& v) { m_ini->write(StoreSec, KEY("Memo2"), v); }

// [InVoice], [hyUpdate], [Pact]
QString Settings::invoice(Invoice key) const { return m_ini->read(InvoiceSec, QLatin1String(invoiceKey(key))); }
QString Settings::memberLevel(MemberLevel key) const { return m_ini->read(MemberSec, QLatin1String(memberKey(key))); }
QString Settings::memberUpdateTime() const { return m_ini->read(MemberSec, KEY("time")); }
void Settings::setMemberLevel(MemberLevel key, const QString& v) { m_ini->write(MemberSec, QLatin1String(memberKey(key)), v); }
void Settings::setMemberUpdateTime(const QString& v) { m_ini->write(MemberSec, KEY("time"), v); }
// The clause keys are "LB" followed by the number: n = 3 reads LB3.
QString Settings::pactClause(int n) const { return m_ini->read(PactSec, QStringLiteral("LB%1").arg(n)); }

// Site values, expiry window, backup folder
QString Settings::userLocation() const { return m_ini->read(UserLocationSec, KEY("Location")); }
QString Settings::stockCheckLocation() const { return m_ini->read(StockCheckSec, KEY("Location")); }
void Settings::setUserLocation(const QString& v) { m_ini->write(UserLocationSec, KEY("Location"), v); }

// A blank or whitespace-only value gives DefaultValidTimeDays. Text that does not parse gives
// nullopt, so the caller can tell an unset window from an unreadable one.
std::optional<int> Settings::validTimeDays() const
{
    const QString days = m_ini->read(ValidTimeSec, KEY("ValidTime"));
    if (days.trimmed().isEmpty())
        return DefaultValidTimeDays;
    return ParseInt(days);
}
void Settings::setValidTimeDays(int days) { m_ini->writeInt(ValidTimeSec, KEY("ValidTime"), days); }

QString Settings::backUpDir() const { return m_ini->read(BackUpSec, KEY("BackUpDir")); }
void Settings::setBackUpDir(const QString& dir) { m_ini->write(BackUpSec, KEY("BackUpDir"), dir); }

// [Maintenance]
QString Settings::maintenanceServerName() const { return m_ini->read(MaintenanceSec, KEY("ServerName"), KEY("127.0.0.1")); }
QString Settings::maintenanceDatabaseName() const { return m_ini->read(MaintenanceSec, KEY("DatabaseName"), KEY("DrugDB")); }
QString Settings::maintenanceUserName() const { return m_ini->read(MaintenanceSec, KEY("UserName"), KEY("sa")); }
QString Settings::maintenancePassword() const { return m_ini->read(MaintenanceSec, KEY("Password"), KEY("582")); }

#undef KEY

// ---- Settings rows -------------------------------------------------------------------------

namespace SettingRow {

// Gives nullopt only when the query fails. A result that is not a valid value, such as no matching
// row, reads as an empty string.
std::optional<QString> read(const QSqlDatabase& db, const QString& name, Sql::Error* err)
{
    const auto v = Sql::scalar(db, QStringLiteral("select Content from VersionInfo where Name=:Name"),
                               {{QStringLiteral(":Name"), name}}, err);
    if (!v)
        return std::nullopt;
    return v->isValid() ? v->toString() : QString();
}

// Builds one placeholder per name in order. For example, two names give "in (:n0,:n1)", bound to
// those names. Names that have no row are absent from the hash, and a NULL Content maps to an
// empty string.
std::optional<QHash<QString, QString>> readMany(const QSqlDatabase& db, const QStringList& names, Sql::Error* err)
{
    Sql::Binds b;
    QStringList marks;
    for (const QString& name : names) {
        marks << QStringLiteral(":n%1").arg(marks.size());
        b.emplace_back(marks.last(), name);
    }
    const auto rows = Sql::rows(db, QStringLiteral("select Name,Content from VersionInfo where Name in (%1)").arg(marks.join(QLatin1Char(','))),
                                b, err);
    if (!rows)
        return std::nullopt;
    QHash<QString, QString> out;
    for (const QSqlRecord& r : *rows)
        out.insert(r.value(0).toString(), r.value(1).isNull() ? QString() : r.value(1).toString());
    return out;
}

// Gives true when a row with this Name exists, false when none does, and nullopt when the query
// fails.
std::optional<bool> exists(const QSqlDatabase& db, const QString& name, Sql::Error* err)
{
    return Sql::hasRow(db, QStringLiteral("select 1 from VersionInfo where Name=:Name"),
                       {{QStringLiteral(":Name"), name}}, err);
}

// Gives the number of rows changed. It is 0, not nullopt, when no row has this Name, and no row is
// created.
std::optional<int> update(const QSqlDatabase& db, const QString& name, const QString& content, Sql::Error* err)
{
    return Sql::execCount(db, QStringLiteral("update VersionInfo set Content=:Content where Name=:Name"),
                          {{QStringLiteral(":Content"), content}, {QStringLiteral(":Name"), name}}, err);
}

// The update is tried first. Only when it changes no row is a new row inserted. For example, an
// existing name returns true after the update alone, while a new name falls through to the insert.
bool upsert(const QSqlDatabase& db, const QString& name, const QString& content, Sql::Error* err)
{
    const auto n = update(db, name, content, err);
    if (!n)
        return false;
    if (*n > 0)
        return true;
    return Sql::exec(db, QStringLiteral("insert into VersionInfo (Name,Content) values(:Name,:Content)"),
                     {{QStringLiteral(":Name"), name}, {QStringLiteral(":Content"), content}}, err);
}

// Reads from the data module's connection. On a query failure it raises Notice::failed() and
// returns empty, so an empty result can also mean a missing or empty row.
QString value(const QString& name)
{
    const auto v = read(DM().db(), name);
    if (!v) {
        Notice::failed();
        return {};
    }
    return *v;
}

// Stores "1" or "0" in the ButtonBar row by update only. When that row does not exist, the count
// is 0 and nothing is inserted.
std::optional<int> setButtonBar(const QSqlDatabase& db, bool on, Sql::Error* err)
{
    return update(db, QString::fromLatin1(ButtonBar), one(on), err);
}

} // namespace SettingRow
