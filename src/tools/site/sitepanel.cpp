#include "site/sitepanel.h"

#include "app/dialogs.h"
#include "app/paths.h"
#include "net/transferslot.h"
#include "services/pagerank.h"
#include "services/slottable.h"
#include "site/chartlibrary.h"
#include "site/engines.h"
#include "site/parsers.h"
#include "ui/clickablelabel.h"
#include "ui/layout.h"
#include "ui/textprogressbar.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QString CountTip = QStringLiteral("点击查看详细信息");
const QString ChangeTip = QStringLiteral("点击查看近期变化趋势");
constexpr int MaxRuntimeNotices = 2;

// Geometry of the panel, in pixels.
constexpr int BoxWidth = 176;
constexpr int BoxHeight = 96;
constexpr int BoxTop = 24;
constexpr int BoxGap = 8;
constexpr int HeadWidth = 100;
constexpr int CellWidth = 88;
constexpr int RowHeight = 33;
constexpr int TableWidth = HeadWidth + 7 * CellWidth + 9; // eight inner lines + borders
constexpr int TableHeight = 3 * RowHeight + 4;
constexpr int UpperTableTop = 128;
constexpr int LowerTableTop = 242;

const QColor GridColour(0xb9, 0xc8, 0xdd);
const QColor HeadRowColour(0xe6, 0xef, 0xfa);
const QColor HeadColumnColour(0xf3, 0xf6, 0xfb);
const QColor ChangeBoardColour(0x15, 0x1b, 0x23);

// A result table: three rows (heading row and two value rows) of eight
// columns, drawn as a grid the labels sit in.
class ResultTable : public QFrame {
public:
    ResultTable(QWidget* parent, const QColor& cellColour)
        : QFrame(parent), m_cellColour(cellColour) {}

    static QRect cellRect(int row, int column) {
        const int x = column == 0 ? 1 : 1 + HeadWidth + 1 + (column - 1) * (CellWidth + 1);
        const int w = column == 0 ? HeadWidth : CellWidth;
        return QRect(x, 1 + row * (RowHeight + 1), w, RowHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), GridColour);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 8; ++column) {
                QColor c = m_cellColour;
                if (row == 0)
                    c = HeadRowColour;
                else if (column == 0)
                    c = HeadColumnColour;
                p.fillRect(cellRect(row, column), c);
            }
    }

private:
    QColor m_cellColour;
};

// The frame of a rank: a light box with a rounded border.
class RankBox : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0xc9, 0xd6, 0xe8));
        p.setBrush(QColor(0xfb, 0xfc, 0xfe));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
};

// Text drawn in a colour of its own.
void setTextColour(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    w->setPalette(pal);
}

} // namespace

SitePanel::SitePanel(ToolHost* host, QWidget* parent)
    : QGroupBox(QStringLiteral("查询结果"), parent), m_host(host) {
    setObjectName(QStringLiteral("Frame2"));
    setFixedSize(760, 358);
    buildUi();
    m_query =
        new site::SiteQuery(m_host->siteSlots(), m_host->pageRank(), paths::configPath(), this);
    connect(m_query, &site::SiteQuery::requestsSent, this, [this](const QString& site) {
        m_searchUrl = site;
        setTitle(site + QStringLiteral(" 的查询结果"));
    });
    connect(m_query, &site::SiteQuery::figureReady, this, &SitePanel::showFigure);
    connect(m_query, &site::SiteQuery::figureFailed, this, &SitePanel::showFailure);
    connect(m_query, &site::SiteQuery::snapshotFound, this, [this](const site::Snapshot& s) {
        m_host->showBalloon(m_snapshotBox, site::SnapshotTitle, s.tipText());
    });
    connect(m_query, &site::SiteQuery::finished, this, &SitePanel::queryFinished);
}

SitePanel::~SitePanel() = default;

QWidget* SitePanel::chartWindow() const {
    return m_chart;
}

QFrame* SitePanel::buildRankBox(int index, int x) {
    auto* box = new RankBox(this);
    box->setObjectName(layout::indexedName(QStringLiteral("rankBox"), index));
    box->setGeometry(x, BoxTop, BoxWidth, BoxHeight);

    auto* logo = new QLabel(box);
    logo->setObjectName(layout::indexedName(QStringLiteral("rankLogo"), index));
    logo->setGeometry(8, 4, BoxWidth - 16, 32);
    logo->setPixmap(layout::artwork(QStringLiteral("rank%1").arg(index)));

    auto* bar = new TextProgressBar(box);
    bar->setObjectName(QStringLiteral("Pb%1").arg(index + 1));
    for (const site::FigureInfo& f : site::figureTable())
        if (f.rankBox == index) bar->setAccessibleDescription(f.name);
    bar->setGeometry(8, 40, BoxWidth - 16, 22);
    bar->setTextColor(QColor(255, 0, 0));
    bar->setFontSize(9.75);
    m_bars[size_t(index)] = bar;

    static const char* const changeNames[] = {"lblggLast", "lblSougouLast", "lblalexaLast",
                                              "lblchinaLast"};
    auto* change = new QLabel(QStringLiteral("        "), box);
    change->setObjectName(QString::fromLatin1(changeNames[index]));
    change->setGeometry(2, 66, BoxWidth - 4, 24);
    change->setAlignment(Qt::AlignCenter);
    change->setFont(layout::bold(change->font()));
    m_rankChanges[size_t(index)] = change;
    return box;
}

QFrame* SitePanel::buildTable(int table, int y) {
    // The change colours (light red, bright green, grey) read best on a dark
    // board, the counts on white.
    auto* frame = new ResultTable(this, table == 0 ? QColor(Qt::white) : ChangeBoardColour);
    frame->setObjectName(layout::indexedName(QStringLiteral("Picture6"), table));
    frame->setGeometry((width() - TableWidth) / 2, y, TableWidth, TableHeight);

    const auto& eng = site::engines();
    const QFont bold = layout::bold(font());
    QFont song(QStringLiteral("宋体"));
    song.setPointSizeF(8.25);
    // At this size the Song face's strokes are thinner than a pixel: smoothed,
    // they blend into the dark board and never show the change colour itself.
    // Drawn crisp, as the small Song sizes are meant to be, every stroke does.
    song.setStyleStrategy(QFont::NoAntialias);
    QFont count = layout::bold(font());
    count.setPointSizeF(10);

    auto heading = [&](int index, const QString& text, int row, int column) {
        auto* l = new QLabel(text, frame);
        l->setObjectName(layout::indexedName(QStringLiteral("Label1"), index));
        l->setGeometry(ResultTable::cellRect(row, column));
        l->setAlignment(Qt::AlignCenter);
        l->setFont(bold);
        return l;
    };

    // Headings: 0-6 the clickable engine columns of the upper table, 7-19 the
    // corner, row headings and the lower table's engine columns.
    const int corner = table == 0 ? 7 : 10;
    heading(corner, table == 0 ? QStringLiteral("搜索引擎") : QStringLiteral("变化趋势"), 0, 0);
    heading(corner + 1, table == 0 ? QStringLiteral("收录数量") : QStringLiteral("收录变化"), 1, 0);
    heading(corner + 2, table == 0 ? QStringLiteral("反向链接") : QStringLiteral("反向变化"), 2, 0);
    for (int e = 0; e < site::EngineCount; ++e) {
        if (table == 1) {
            heading(13 + e, eng[size_t(e)].caption, 0, e + 1);
            continue;
        }
        // The upper table's engine headings link to the engines' home pages.
        auto* h = new ClickableLabel(eng[size_t(e)].caption, frame);
        h->setObjectName(layout::indexedName(QStringLiteral("Label1"), e));
        h->setGeometry(ResultTable::cellRect(0, e + 1));
        h->setAlignment(Qt::AlignCenter);
        QFont link = bold;
        link.setUnderline(true);
        h->setFont(link);
        setTextColour(h, QColor(0, 0, 255));
        connect(h, &ClickableLabel::clicked, this,
                [this, e] { open(site::engines()[size_t(e)].homePage); });
    }

    for (int e = 0; e < site::EngineCount; ++e) {
        for (int row = 1; row <= 2; ++row) {
            const int element = table * 2 + row - 1;
            QWidget* host = frame;
            QRect r = ResultTable::cellRect(row, e + 1);
            if (table == 0 && e == 0 && element == 0) {
                // The Baidu count sits in its own box, which carries the
                // snapshot balloon.
                m_snapshotBox = new QFrame(frame);
                m_snapshotBox->setObjectName(QStringLiteral("Picture7"));
                m_snapshotBox->setGeometry(r);
                host = m_snapshotBox;
                r = QRect(QPoint(0, 0), r.size());
            }
            auto* l = new ClickableLabel(host);
            l->setObjectName(layout::indexedName(eng[size_t(e)].labelArray, element));
            // The figure is the label's text; say what it is a figure of.
            static const char* const rows[] = {"收录数量", "反向链接", "收录变化", "反向变化"};
            l->setAccessibleDescription(eng[size_t(e)].caption + QString::fromUtf8(rows[element]));
            l->setGeometry(r);
            l->setAlignment(Qt::AlignCenter);
            connect(l, &ClickableLabel::clicked, this, [this, e, element] {
                if (element >= 2)
                    showChartFor(e);
                else if (const site::SiteSlot* s = site::countSlot(e, element))
                    open(slotTag(s->slot));
            });
            if (table == 0) {
                l->setFont(count);
                setTextColour(l, QColor(0, 0, 0));
                if (!(e == 0 && element == 0)) l->setToolTip(CountTip);
            } else {
                l->setFont(song);
                l->setText(QStringLiteral("0"));
                applyChange(l, site::Change{site::ChangeState::Better, QStringLiteral("0"),
                                            site::ColourBetter});
                l->setToolTip(ChangeTip);
            }
            m_cells[size_t(e)][size_t(element)] = l;
        }
    }
    return frame;
}

void SitePanel::buildUi() {
    // Children keep the normal weight; only the frame caption is bold.
    const QFont normal = font();
    setFont(layout::bold(normal));
    const int left = (width() - (4 * BoxWidth + 3 * BoxGap)) / 2;
    for (int i = 0; i < 4; ++i) {
        QFrame* box = buildRankBox(i, left + i * (BoxWidth + BoxGap));
        box->setFont(normal);
    }
    for (int i = 1; i < 4; ++i)
        m_bars[size_t(i)]->setPointingCursor(true);
    // A rank bar filled by a slot opens that slot's detail page.
    for (const site::SiteSlot& s : site::slotTable())
        if (s.rankBar > 0)
            connect(m_bars[size_t(s.rankBar - 1)], &TextProgressBar::clicked, this,
                    [this, slot = s.slot] { open(slotTag(slot)); });

    buildTable(0, UpperTableTop)->setFont(normal);
    buildTable(1, LowerTableTop)->setFont(normal);
}

QLabel* SitePanel::cell(int engine, int element) const {
    if (engine < 0 || engine >= site::EngineCount || element < 0 || element > 3) return nullptr;
    return m_cells[size_t(engine)][size_t(element)];
}

void SitePanel::applyChange(QLabel* label, const site::Change& change) {
    label->setText(change.caption);
    // The label's own colour, which the skin's palette does not override.
    setTextColour(label, QColor(change.colour.r, change.colour.g, change.colour.b));
}

void SitePanel::runQuery() {
    m_host->showBalloon(m_snapshotBox, site::SnapshotTitle, site::SnapshotNone);
    for (TextProgressBar* bar : m_bars) {
        bar->setValue(0);
        bar->setCaption(site::Pending);
    }
    // Every cell shows that it waits before the first request goes out.
    for (int element = 0; element < 4; ++element)
        for (int e = 0; e < site::EngineCount; ++e) {
            QLabel* l = m_cells[size_t(e)][size_t(element)];
            l->setText(site::Pending);
            l->repaint();
        }
    // Last: the PageRank step waits, and the answers are shown meanwhile.
    m_query->start(m_host->addressText());
}

void SitePanel::showFigure(const site::SiteQuery::Result& r) {
    const site::FigureInfo* info = r.info;
    QLabel* change = nullptr;
    if (info->rankBox >= 0) {
        TextProgressBar* bar = m_bars[size_t(info->rankBox)];
        if (r.barValue) bar->setValue(*r.barValue);
        bar->setCaption(r.shown);
        change = m_rankChanges[size_t(info->rankBox)];
    } else {
        cell(info->engine, info->element)->setText(r.shown);
        change = cell(info->engine, info->element + 2);
    }
    if (r.outcome == site::Outcome::NotFound) {
        change->setText(r.changeText);
        return;
    }
    // Nothing recorded (the difference is out of range): the label stays empty.
    if (r.change.state == site::ChangeState::OutOfRange)
        change->setText(QString());
    else
        applyChange(change, r.change);
}

void SitePanel::showFailure(const site::SiteQuery::Result& r) {
    using Failure = site::SiteQuery::Failure;
    if (r.failure == Failure::Blocked || r.failure == Failure::Paused) {
        // The cell or bar says why there is no figure; the change label
        // keeps what it showed.
        if (r.info->rankBox >= 0)
            m_bars[size_t(r.info->rankBox)]->setCaption(r.shown);
        else
            cell(r.info->engine, r.info->element)->setText(r.shown);
        return;
    }
    if (r.failure != Failure::ServiceFailed && r.failure != Failure::RuntimeMissing) return;
    // The PageRank bar: "0" for a service that failed, the runtime notice
    // for a component that cannot be used.
    TextProgressBar* bar = m_bars[size_t(r.info->rankBox)];
    if (r.barValue) bar->setValue(*r.barValue);
    bar->setCaption(r.shown);
    if (r.failure != Failure::RuntimeMissing || m_runtimeNotices >= MaxRuntimeNotices) return;
    ++m_runtimeNotices;
    m_host->offerRuntimeDownload(this);
}

QString SitePanel::slotTag(int slot) const {
    net::TransferSlot* s = m_host->siteSlots() ? m_host->siteSlots()->at(slot) : nullptr;
    return s ? s->tag() : QString();
}

void SitePanel::open(const QString& address) {
    m_host->openAddress(address);
}

void SitePanel::showChartFor(int engine) {
    // The chart reads the histories from the file.
    m_query->flushHistory();
    if (!m_chart) {
        QString error;
        QWidget* window = m_host->hostWindow();
        site::TrendChart* chart = site::createTrendChart(window, &error);
        if (!chart) {
            // The box stands where the chart window would have opened.
            dialogs::message(QStringLiteral("无法打开收录变化趋势表：") + error, QString(), 0,
                             dialogs::Icon::Warning, window);
            return;
        }
        m_chart = chart->widget();
        m_chart->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_chart->showMaximized();
    m_chart->raise();
    if (auto* chart = qobject_cast<site::TrendChart*>(m_chart.data()))
        chart->showFor(m_searchUrl, engine);
}
