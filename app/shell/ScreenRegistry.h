#pragma once
// The shell reaches the screens of other folders only through this registry: each folder
// registers its screens (factory, caption suffix, pages) and the few hooks the shell needs.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>

class QWidget;

struct ScreenInfo {
    QString name;                           // form class, e.g. "TfrmSale"
    std::function<QWidget*()> factory;      // returns the single instance (created on first use)
    QString caption;                        // function name appended to the title after "_"
    QStringList pages;                      // page names, when the screen opens on a given page
};

class ScreenRegistry {
public:
    static ScreenRegistry& instance();

    void add(const ScreenInfo& info);
    const ScreenInfo* find(const QString& name) const;
    bool has(const QString& name) const { return find(name) != nullptr; }
    QStringList names() const;

    // Named hooks (for example the chain-client lock); a missing hook does nothing.
    using Hook = std::function<QVariant(const QVariant&)>;
    void setHook(const QString& name, Hook hook);
    QVariant callHook(const QString& name, const QVariant& arg = QVariant()) const;
    bool hasHook(const QString& name) const;

private:
    std::map<QString, ScreenInfo> m_screens;
    std::map<QString, Hook> m_hooks;
};

// Each folder's registration, called by the program's main before the main window shows.
void register_masterdata_screens();
void register_stock_screens();
void register_sales_screens();
void register_quality_screens();
void register_admin_screens();
