#pragma once
// Small fixture rows shared by the stock tests: drugs, suppliers, operators and places.
#include "TestSupport.h"

namespace StockFixture {

// Drugs 1..4: 1 and 2 ordinary, 3 special, 4 imported. Suppliers 1 and 2. Operators "01"
// (active, password "pw1") and "02" (left service). Places 药库 (store room), 柜台 (counter).
inline bool seed()
{
    using namespace TestSupport;
    const auto drug = [](int id, const char* name, const char* py, int validMonths, int special, int domestic) {
        DrugSeed d;
        d.id = id;
        d.name = QString::fromUtf8(name);
        d.py = QString::fromLatin1(py);
        d.spec = QStringLiteral("10mg*12");
        d.medicamentType = QStringLiteral("片剂");
        d.passNo = QStringLiteral("国药准字");
        d.validMonths = validMonths;
        d.special = special;
        d.domestic = domestic;
        d.recipe = 0;
        return addDrug(d);
    };
    const auto supplier = [](int id, const char* name, const char* py, const char* dcode, double receive, double pay) {
        return addSupplier({id, QString::fromUtf8(name), QString::fromLatin1(py), QString::fromLatin1(dcode), receive, pay});
    };
    return drug(1, "阿莫西林", "AMXL", 24, 0, 1) && drug(2, "布洛芬", "BLF", 1, 0, 1) && drug(3, "吗啡", "MF", 12, 1, 1)
           && drug(4, "进口药", "JKY", 36, 0, 0) && supplier(1, "华东医药", "HDYY", "AAA", 0, 100)
           && supplier(2, "康达商贸", "KDSM", "BBB", 30, 0) && addPlace(QStringLiteral("药库"), false, QStringLiteral(""))
           && addPlace(QStringLiteral("柜台"), true, QStringLiteral("")) && authorise(QStringLiteral("01"), QStringLiteral("药库"))
           && authorise(QStringLiteral("01"), QStringLiteral("柜台")) && authorise(QStringLiteral("yjj"), QStringLiteral("药库"));
}

} // namespace StockFixture
