/*
 * Draws the stored indexed-page and backlink histories of one site on one engine as a line chart
 * in a top-level window, and exports a site's whole history to a CSV file. The constructor places
 * the top row of captions, lists and buttons by hand, creates the chart view hidden, fills the
 * lists through load() and sizes the chart. "显示" runs showSelected, which finds the engine's two
 * history keys and hands them to showChart. showChart reads both histories from the configuration
 * file under the normalised address, rebuilds the axes and series from scratch and keeps the rows
 * in m_data. showFor preselects an engine and a site and draws at once, and resizeEvent keeps the
 * chart filling the window below the top row.
 */
#include "site/trendchartwindow.h"

#include "app/addresses.h"
#include "app/dialogs.h"
#include "app/ini.h"
#include "app/paths.h"
#include "services/requests.h"
#include "site/engines.h"
#include "site/historyexport.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QValueAxis>
#include <cmath>

namespace {

// Chart placement inside the window, in pixels.
constexpr int ChartLeft = 1;
// Leaves room for the top row: its widgets sit at y 3 with height 22 and so end at 25, and the
// chart starts just below them.
constexpr int ChartTop = 28;
constexpr int ChartMargin = 1;

// Colours of the indexed-page and backlink series; point labels use a darker shade of the same
// colour.
const QColor SiteColour(0x1f, 0x6f, 0xc5);
const QColor LinkColour(0xe0, 0x6c, 0x1f);

// One series as line pieces between missing figures: a gap is drawn as a gap.
// Only the first piece shows in the legend.
void addSeries(QChart* chart, const QVector<std::optional<double>>& values, const QString& name,
               const QColor& colour, QAbstractAxis* x, QAbstractAxis* y) {
    // Each run of consecutive present values becomes its own line piece, and its x is the value's
    // index, which is its category on the x axis. For example, [5, 7, none, 9] gives one piece
    // with (0,5) and (1,7) and a second piece with (3,9).
    QList<QLineSeries*> pieces;
    QLineSeries* current = nullptr;
    for (int i = 0; i < values.size(); ++i) {
        if (!values[i]) {
            current = nullptr;
            continue;
        }
        if (!current) {
            current = new QLineSeries;
            pieces.append(current);
        }
        current->append(i, *values[i]);
    }
    // When no value is present, an empty series is still added, so the legend names it.
    if (pieces.isEmpty()) pieces.append(new QLineSeries); // still named in the legend
    // Figures are labelled only where the chart prints them in full; large
    // counts would come out in exponent form.
    bool plainLabels = true;
    // One value of magnitude 1e6 or more, or one that is not whole (1200000, 3.5), turns labels
    // off for every piece of the series.
    for (const auto& v : values)
        if (v && (std::fabs(*v) >= 1e6 || *v != std::floor(*v))) plainLabels = false;
    for (int i = 0; i < pieces.size(); ++i) {
        QLineSeries* s = pieces[i];
        s->setName(name);
        QPen pen(colour);
        pen.setWidth(2);
        s->setPen(pen);
        s->setColor(colour);
        s->setPointsVisible(true);
        s->setPointLabelsVisible(plainLabels);
        s->setPointLabelsFormat(QStringLiteral("@yPoint"));
        s->setPointLabelsColor(colour.darker(130));
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
        // Later pieces hide their legend markers, so a series with gaps has a single legend entry.
        if (i > 0)
            for (QLegendMarker* m : chart->legend()->markers(s))
                m->setVisible(false);
    }
}

} // namespace

TrendChartWindow::TrendChartWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("TrendChartWindow"));
    setWindowTitle(QStringLiteral("收录变化趋势表"));
    resize(900, 560);

    m_engineCaption = new QLabel(QStringLiteral("搜索引擎"), this);
    m_engineCaption->setObjectName(QStringLiteral("Label1"));
    m_engineBox = new QComboBox(this);
    m_engineBox->setObjectName(QStringLiteral("Combo1"));
    m_siteCaption = new QLabel(QStringLiteral("选择域名"), this);
    m_siteCaption->setObjectName(QStringLiteral("Label2"));
    m_siteBox = new QComboBox(this);
    m_siteBox->setObjectName(QStringLiteral("Combo2"));
    m_showButton = new QPushButton(QStringLiteral("显示"), this);
    m_showButton->setObjectName(QStringLiteral("Command1"));

    // Each widget goes at y 3 with height 22, and x advances by its width plus 6. The extra 10
    // after the engine list separates the two caption/list pairs.
    int x = 8;
    auto place = [&](QWidget* w, int width) {
        w->setGeometry(x, 3, width, 22);
        x += width + 6;
    };
    // Sizes the label to its text before place() reads its width.
    m_engineCaption->adjustSize();
    place(m_engineCaption, m_engineCaption->width());
    place(m_engineBox, 90);
    x += 10;
    m_siteCaption->adjustSize();
    place(m_siteCaption, m_siteCaption->width());
    place(m_siteBox, 240);
    place(m_showButton, 64);
    m_exportButton = new QPushButton(QStringLiteral("导出CSV..."), this);
    m_exportButton->setObjectName(QStringLiteral("cmdExport"));
    place(m_exportButton, 90);

    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->setAnimationOptions(QChart::NoAnimation);
    m_view = new QChartView(chart, this);
    m_view->setObjectName(QStringLiteral("MSChart1"));
    m_view->setRenderHint(QPainter::Antialiasing);
    // Stays hidden until showChart draws the first chart.
    m_view->hide();

    connect(m_showButton, &QPushButton::clicked, this, &TrendChartWindow::showSelected);
    connect(m_exportButton, &QPushButton::clicked, this, &TrendChartWindow::onExportClicked);
    load();
    // Runs after resize(900, 560), so the view starts at 898 by 531.
    placeChart();
    // Centres the window on the primary screen; when there is no screen it stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QChart* TrendChartWindow::chart() const {
    return m_view->chart();
}

void TrendChartWindow::load() {
    m_engineBox->clear();
    for (const site::Engine& e : site::engines())
        m_engineBox->addItem(e.caption);
    m_siteBox->clear();
    m_siteBox->addItems(addresses::frequent(paths::configPath()));
    // Filling a list selects its first entry; nothing is chosen until the
    // user (or a change cell) chooses.
    m_engineBox->setCurrentIndex(-1);
    m_siteBox->setCurrentIndex(-1);
}

void TrendChartWindow::showSelected() {
    // Nothing is drawn until both lists have a current text; a caption that engineIndex does not
    // know also returns.
    if (m_siteBox->currentText().isEmpty() || m_engineBox->currentText().isEmpty()) return;
    const int k = site::engineIndex(m_engineBox->currentText());
    if (k < 0) return;
    const site::Engine& e = site::engines()[size_t(k)];
    // The lists are disabled while the chart is built and enabled again at the end of showChart.
    m_engineBox->setEnabled(false);
    m_siteBox->setEnabled(false);
    showChart(m_siteBox->currentText(), e.siteKey, e.linkKey);
}

void TrendChartWindow::showFor(const QString& siteKey, int engine) {
    // The engine number is used as the list index, which relies on load() having filled the list
    // in site::engines() order.
    m_engineBox->setCurrentIndex(engine);
    // Sites are matched by their normalised address. When none matches, the engine is still
    // selected but the site and the chart stay as they were.
    for (int i = 0; i < m_siteBox->count(); ++i) {
        if (site::normalizeAddress(m_siteBox->itemText(i)) == siteKey) {
            m_siteBox->setCurrentIndex(i);
            showSelected();
            return;
        }
    }
}

void TrendChartWindow::showChart(const QString& site, const QString& siteKey,
                                 const QString& linkKey) {
    const QString path = paths::configPath();
    // A frequent address may be written as typed ("http://..."); its history
    // is that of the address a query records it under.
    const QString section = site::normalizeAddress(site);
    // m_data keeps these rows so that data() returns what was last drawn.
    m_data = site::chartData(readIni(section, siteKey, path), readIni(section, linkKey, path));

    QChart* c = chart();
    // Old series and axes are removed first, so pressing "显示" again does not stack a second set on
    // the chart.
    c->removeAllSeries();
    for (QAbstractAxis* a : c->axes())
        c->removeAxis(a);
    c->setTitle(site + QStringLiteral(" 的收录变化趋势"));

    auto* x = new QBarCategoryAxis;
    x->append(m_data.categories);
    auto* y = new QValueAxis;
    // top is the largest finite value of either series, and the axis runs to 15% above it. For
    // example, top 200 gives a range of 0..230 before applyNiceNumbers rounds it. With no value,
    // or only zeros, the axis runs 0..10.
    double top = 0;
    for (const auto* values : {&m_data.siteValues, &m_data.linkValues})
        for (const auto& v : *values)
            if (v && std::isfinite(*v)) top = std::max(top, *v);
    y->setRange(0, top > 0 ? top * 1.15 : 10);
    y->applyNiceNumbers();
    y->setLabelFormat(QStringLiteral("%.0f"));
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);

    // Both series are named after the engine caption currently shown in the list.
    const QString engine = m_engineBox->currentText();
    addSeries(c, m_data.siteValues, site::siteSeriesName(engine), SiteColour, x, y);
    addSeries(c, m_data.linkValues, site::linkSeriesName(engine), LinkColour, x, y);

    m_view->show();
    m_engineBox->setEnabled(true);
    m_siteBox->setEnabled(true);
}

void TrendChartWindow::onExportClicked() {
    // Exports the site currently chosen in the list, whether or not a chart was drawn; with no
    // site chosen it does nothing.
    const QString site = m_siteBox->currentText();
    if (site.isEmpty()) return;
    // The site names the file; anything that would leave the directory goes.
    QString name = site;
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
    dialogs::SaveFile request;
    request.caption = QStringLiteral("导出CSV");
    request.suggested = QDir::home().filePath(name + QStringLiteral(".csv"));
    request.filter = QStringLiteral("CSV (*.csv)");
    request.parent = this;
    const QString path = dialogs::saveFileName(request);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    // QSaveFile replaces the target only on commit. A failed open, a write that returns a negative
    // count or a failed commit shows a warning that names the file with native separators.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(site::historyCsv(paths::configPath(), site::normalizeAddress(site))) < 0 ||
        !file.commit())
        dialogs::message(QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(path),
                         QString(), 0, dialogs::Icon::Warning, this);
}

void TrendChartWindow::placeChart() {
    // Skipped while minimised; the next resize places the chart again. Width and height are
    // clamped at zero for a window smaller than the margins.
    if (isMinimized()) return;
    // Below the top row, filling the rest of the window.
    m_view->setGeometry(ChartLeft, ChartTop, std::max(0, width() - 2 * ChartMargin),
                        std::max(0, height() - ChartTop - ChartMargin));
}

void TrendChartWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChart();
}
