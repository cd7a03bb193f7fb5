// The drug dictionary print: the dictionary list's rows and order, previewed modally and
// read back from its PDF.
#include "masterdata/DrugDictRpt.h"

#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/ReportPreview.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace TestSupport;

namespace {

// The list statement as the dictionary screen builds it for a search text.
const QString ListSql = QStringLiteral(
    " select * from DrugInfo  where IsHerbal=0   and IsChecked=1 and (PY_Code like :py or item_code like :py "
    "or PY_Code_Sec like :py) order by DrugName");

// The page header "药 品 字 典" (pdftotext drops blanks between wide characters).
const QRegularExpression Title(QStringLiteral("药\\s*品\\s*字\\s*典"));

} // namespace

// Each test prints through Tfrm_DrugDictRpt::Preview, lets the modal handler export the preview as
// PDF into m_dir, and reads the text back page by page to check rows, order, headers and footer.
class TestDrugDictRpt : public QObject {
    Q_OBJECT

private:
    // Holds the exported PDF; removed with the test object.
    QTemporaryDir m_dir;

    // Six drugs: three match pinyin "A%" while not herbal and approved; 氨咖黄敏胶囊 is unapproved,
    // 安宫牛黄丸 is a compound and 板蓝根颗粒 starts with B.
    void seed()
    {
        struct D { const char* name; const char* spec; const char* kind; const char* unit; const char* form;
                   const char* pass; const char* mft; const char* py; int herbal; int checked; };
        const D drugs[] = {
            {"阿莫西林胶囊", "0.25g*24粒", "处方药", "盒", "胶囊剂", "国药准字H13023964", "华北制药股份有限公司", "AMXL", 0, 1},
            {"阿司匹林肠溶片", "100mg*30片", "非处方药", "瓶", "片剂", "国药准字J20130078", "拜耳医药保健有限公司", "ASPL", 0, 1},
            {"安神补脑液", "10ml*10支", "非处方药", "盒", "口服液", "国药准字Z37020093", "烟台渤海制药集团有限公司", "ASBN", 0, 1},
            {"氨咖黄敏胶囊", "12粒", "非处方药", "盒", "胶囊剂", "国药准字H44021245", "广州白云山制药股份有限公司", "AKHM", 0, 0},
            {"安宫牛黄丸", "3g*1丸", "处方药", "盒", "丸剂", "国药准字Z11020945", "北京同仁堂", "AGNH", 1, 1},
            {"板蓝根颗粒", "10g*20袋", "非处方药", "袋", "颗粒剂", "国药准字Z44021940", "白云山和记黄埔", "BLG", 0, 1},
        };
        for (const D& d : drugs) {
            DrugSeed s;
            s.name = QString::fromUtf8(d.name);
            s.py = QString::fromUtf8(d.py);
            s.spec = QString::fromUtf8(d.spec);
            s.kind = QString::fromUtf8(d.kind);
            s.unit = QString::fromUtf8(d.unit);
            s.medicamentType = QString::fromUtf8(d.form);
            s.passNo = QString::fromUtf8(d.pass);
            s.maker = QString::fromUtf8(d.mft);
            s.herbal = d.herbal;
            s.checked = d.checked;
            QVERIFY(addDrug(s));
        }
    }

    // Previews through the modal handler and returns the pages of the exported PDF.
    QStringList previewPages(const std::function<void()>& preview, QString* caption = nullptr)
    {
        const QString path = m_dir.filePath(QStringLiteral("dict.pdf"));
        // The fixed path is cleared first so a file left from an earlier call is never read as
        // this preview's output.
        QFile::remove(path);
        Msg::Recorder rec;
        // Any modal dialog other than the preview is rejected; the preview exports its PDF and is
        // accepted in place of user action.
        rec.modalHandler = [&](QDialog* dlg) {
            auto* p = qobject_cast<Rpt::ReportPreview*>(dlg);
            if (!p)
                return int(QDialog::Rejected);
            if (caption)
                *caption = p->windowTitle();
            p->exportPdf(path);
            return int(QDialog::Accepted);
        };
        preview();
        // No PDF means the preview never opened, reported as no pages.
        return QFile::exists(path) ? pdfPages(path) : QStringList();
    }

private Q_SLOTS:
    void printsTheListInItsOrder_data() { addEngineRows(); }
    void printsTheListInItsOrder()
    {
        QVERIFY(connectFresh(currentEngine()));
        seed();
        // The order the list shows is the order the print keeps.
        QStringList expected;
        {
            // The expected order comes from running the same statement directly: by DrugName.
            QSqlQuery q(DM().db());
            QVERIFY(q.prepare(ListSql));
            q.bindValue(QStringLiteral(":py"), QStringLiteral("A%"));
            QVERIFY(q.exec());
            while (q.next())
                expected << q.value(QStringLiteral("DrugName")).toString();
        }
        // Three rows: only the approved, non-compound drugs with pinyin starting A.
        QCOMPARE(expected.size(), 3);

        QString caption;
        const QStringList pages = previewPages([] {
            QVERIFY(Tfrm_DrugDictRpt::Preview(ListSql, {{QStringLiteral(":py"), QStringLiteral("A%")}}));
        }, &caption);
        QCOMPARE(caption, QStringLiteral("药品字典打印"));
        QCOMPARE(pages.size(), 1);
        const QString& t = pages.first();
        const QStringList lines = t.split(QLatin1Char('\n'));
        QVERIFY(t.contains(Title));
        // The number column's label is split over two lines, 药品 above 编号.
        QVERIFY2(stackedLabels(lines, QStringLiteral("药品"), QStringLiteral("编号")), qPrintable(t));
        qsizetype headerAt = -1;
        // Each header must sit after the one before it in the text, which holds the column order.
        for (const char* h : {"药品通用名", "规格", "类型", "单位", "剂型", "批准文号", "生产企业"}) {
            const qsizetype at = t.indexOf(QString::fromUtf8(h));
            QVERIFY2(at > headerAt, h);
            headerAt = at;
        }
        // Each row on one line with its columns in order.
        qsizetype last = -1;
        for (const QString& name : expected) {
            const qsizetype at = t.indexOf(name);
            QVERIFY2(at > last, qPrintable(name));
            last = at;
        }
        // The row's line must carry a row number followed by every column in order, separated only
        // by whitespace.
        const QString amx = lines.at(lines.indexOf(QRegularExpression(QStringLiteral(".*阿莫西林胶囊.*"))));
        QVERIFY(amx.contains(QRegularExpression(
            QStringLiteral("\\d+\\s+阿莫西林胶囊\\s+0\\.25g\\*24粒\\s+处方药\\s+盒\\s+胶囊剂\\s+国药准字H13023964\\s+华北制药股份有限公司"))));
        QVERIFY(!t.contains(QStringLiteral("氨咖黄敏胶囊"))); // not approved: not in the list
        QVERIFY(!t.contains(QStringLiteral("安宫牛黄丸")));   // compound drug
        QVERIFY(!t.contains(QStringLiteral("板蓝根颗粒")));   // not matched
        QVERIFY(t.contains(QStringLiteral("打印时间：")));
        QVERIFY(t.contains(QRegularExpression(QStringLiteral("第\\s*1\\s*页"))));
    }

    // The screen's shared list query: all its rows print, and it stays on its row.
    void printsTheSharedQuery()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        seed();
        QSqlQuery q(DM().db());
        // Without a pinyin filter four approved ordinary drugs match, 板蓝根颗粒 included.
        QVERIFY(q.exec(QStringLiteral(" select * from DrugInfo  where IsHerbal=0   and IsChecked=1")));
        // The query is left on its third row to check that printing restores the position.
        QVERIFY(q.seek(2));
        const QString current = q.value(QStringLiteral("DrugName")).toString();
        const QStringList pages = previewPages([&] { Tfrm_DrugDictRpt::Preview(q); });
        QCOMPARE(q.at(), 2);
        QCOMPARE(q.value(QStringLiteral("DrugName")).toString(), current);
        QCOMPARE(pages.size(), 1);
        for (const char* n : {"阿莫西林胶囊", "阿司匹林肠溶片", "安神补脑液", "板蓝根颗粒"})
            QVERIFY2(pages.first().contains(QString::fromUtf8(n)), n);
    }

    void emptyListPrintsItsHeader()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        const QStringList pages = previewPages([] {
            // "ZZZ%" matches no pinyin, so only the header is left to print.
            QVERIFY(Tfrm_DrugDictRpt::Preview(ListSql, {{QStringLiteral("py"), QStringLiteral("ZZZ%")}}));
        });
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages.first().contains(Title));
        QVERIFY(pages.first().contains(QStringLiteral("批准文号")));
    }

    // A statement on a table that does not exist must give one message and no preview; the bound
    // value holds a quote character.
    void failingStatementIsReported()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        Msg::Recorder rec;
        bool shown = false;
        rec.modalHandler = [&](QDialog*) {
            shown = true;
            return int(QDialog::Accepted);
        };
        QVERIFY(!Tfrm_DrugDictRpt::Preview(QStringLiteral("select * from NoSuchTable where x=:x"),
                                           {{QStringLiteral(":x"), QStringLiteral("a'b")}}));
        QVERIFY(!shown);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("数据库连接出错,请检查!")});
    }
};

QTEST_MAIN(TestDrugDictRpt)
#include "test_drugdictrpt.moc"
