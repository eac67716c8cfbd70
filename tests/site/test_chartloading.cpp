#include "app/ini.h"
#include "app/paths.h"
#include "site/chartlibrary.h"

#include <QComboBox>
#include <QGraphicsView>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

namespace {
bool loaded(const char* soname) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}
} // namespace

// The trend chart as the program opens it: the plugin is not linked in but
// loaded from beside the core library on first use.
class TestChartLoading : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        paths::init(m_dir.path());
        writeIni("common", "urls", "a.com|HTTP://example.com", paths::configPath());
        writeIni("example.com", "baidusite", "120,118", paths::configPath());
    }

    void loadedOnFirstUse() {
        // Nothing of the chart is in the process before it is asked for.
        QVERIFY(!loaded("libtarnick_chart.so"));
        QVERIFY(!loaded("libQt6Charts.so.6"));
        QString error;
        QWidget parent;
        site::TrendChart* chart = site::createTrendChart(&parent, &error);
        QVERIFY2(chart, qPrintable(error));
        QVERIFY(loaded("libtarnick_chart.so"));
        QVERIFY(loaded("libQt6Charts.so.6"));
        QWidget* window = chart->widget();
        QVERIFY(window);
        QCOMPARE(window->metaObject()->className(), "TrendChartWindow");
        QCOMPARE(qobject_cast<site::TrendChart*>(window), chart);
        QCOMPARE(window->parentWidget(), &parent);
        QCOMPARE(window->windowTitle(), QStringLiteral("收录变化趋势表"));

        // It reads the program's settings through the program's own code,
        // the core library the program has loaded.
        auto* engines = window->findChild<QComboBox*>(QStringLiteral("Combo1"));
        auto* sites = window->findChild<QComboBox*>(QStringLiteral("Combo2"));
        QVERIFY(engines && sites);
        QCOMPARE(engines->count(), 7);
        QCOMPARE(sites->count(), 2);
        auto* view = window->findChild<QGraphicsView*>();
        QVERIFY(view && !view->isVisibleTo(window));

        // A site outside the list changes only the engine.
        chart->showFor(QStringLiteral("other.com"), 2);
        QCOMPARE(engines->currentIndex(), 2);
        QCOMPARE(sites->currentIndex(), -1);
        QVERIFY(!view->isVisibleTo(window));
        // A listed site is found by its normalised address.
        chart->showFor(QStringLiteral("example.com"), 0);
        QCOMPARE(engines->currentIndex(), 0);
        QCOMPARE(sites->currentIndex(), 1);
        QVERIFY(view->isVisibleTo(window));

        // A second window comes from the plugin already loaded.
        site::TrendChart* second = site::createTrendChart(&parent, &error);
        QVERIFY(second && second != chart);
    }
};

QTEST_MAIN(TestChartLoading)
#include "test_chartloading.moc"
