#include "app/ini.h"
#include "app/paths.h"
#include "site/chartlibrary.h"

#include <QComboBox>
#include <QGraphicsView>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

// The trend chart as the program opens it: its library is not linked in but
// loaded from beside the executable on first use.
class TestChartLoading : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        paths::init(m_dir.path());
        writeIni("common", "urls", "a.com|example.com", paths::configPath());
        writeIni("example.com", "baidusite", "120,118", paths::configPath());
    }

    void loadedOnFirstUse() {
        // Nothing of the chart is in the process before it is asked for.
        QVERIFY(!dlsym(RTLD_DEFAULT, site::TrendChartFactory));
        QString error;
        QWidget parent;
        QWidget* chart = site::createTrendChartWindow(&parent, &error);
        QVERIFY2(chart, qPrintable(error));
        QCOMPARE(chart->metaObject()->className(), "TrendChartWindow");
        QCOMPARE(chart->parentWidget(), &parent);
        QCOMPARE(chart->windowTitle(), QStringLiteral("收录变化趋势表"));

        // It reads the program's settings through the program's own code.
        auto* engines = chart->findChild<QComboBox*>(QStringLiteral("Combo1"));
        auto* sites = chart->findChild<QComboBox*>(QStringLiteral("Combo2"));
        QVERIFY(engines && sites);
        QCOMPARE(engines->count(), 7);
        QCOMPARE(sites->count(), 2);
        engines->setCurrentIndex(0);
        sites->setCurrentIndex(1);
        auto* view = chart->findChild<QGraphicsView*>();
        QVERIFY(view && !view->isVisibleTo(chart));
        QVERIFY(QMetaObject::invokeMethod(chart, "showSelected"));
        QVERIFY(view->isVisibleTo(chart));

        // A second window comes from the library already loaded.
        QWidget* second = site::createTrendChartWindow(&parent, &error);
        QVERIFY(second && second != chart);
    }
};

QTEST_MAIN(TestChartLoading)
#include "test_chartloading.moc"
